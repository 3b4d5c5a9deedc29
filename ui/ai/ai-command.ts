// The AI commands of the registry: each starts an AI edit for its action; the custom action first
// asks for the instruction.
import type { EditorView } from '@codemirror/view';
import type { CommandContext, EditorCommand } from '../commands/editor-command';
import type { CommandFeature } from '../commands/registry';
import { DialogForm, type DialogField, type DialogValues } from '../workbench/dialog-form';
import type { DialogData, DialogHandlers, DialogProps, DialogRenderer } from '../workbench/dialog-renderer';
import { requestDialog } from '../workbench/request-dialog';
import { startAiEdit } from './ai-edit-session';
import { aiRunner } from './ai-edit-state';
import type { AiActionName } from './prompts';

/** Dialog type of the custom instruction. */
export const AI_CUSTOM_DIALOG = 'aiCustom';

/** Id prefix of the AI commands. */
export const AI_COMMAND_PREFIX = 'ai-';

const CUSTOM_ACTION = 'custom';

/** The form that asks for the custom instruction. */
export class AiCustomDialog extends DialogForm {
  static readonly blankMessage = '请输入 AI 要求';

  override title(): string {
    return '自定义 AI';
  }

  override hint(): string {
    return '描述你希望 AI 如何处理当前选区或全文。';
  }

  override submitText(): string {
    return '运行';
  }

  override className(): string {
    return 'dreva-dialog-form--ai-custom';
  }

  fields(): readonly DialogField[] {
    return [
      {
        name: 'prompts',
        label: '要求',
        type: 'textarea',
        rows: 5,
        required: true,
        placeholder: '例如：把这段话改成更口语化的表达…',
      },
    ];
  }

  override validate(values: DialogValues): string | null {
    return String(values.prompts ?? '').trim() ? null : AiCustomDialog.blankMessage;
  }

  override onMount(form: HTMLFormElement): void {
    form.querySelector('textarea')?.focus();
  }

  override toResult(values: DialogValues): DialogData {
    return { prompts: String(values.prompts ?? '').trim() };
  }
}

const customDialog = new AiCustomDialog();

/** The command of one AI action; the custom one owns the instruction dialog. */
export class AiCommand implements EditorCommand {
  // Only the custom command owns a dialog: the dialog table finds commands by these two members.
  declare readonly dialogType?: string;
  declare readonly renderDialog?: DialogRenderer;

  constructor(readonly action: AiActionName) {
    if (action !== CUSTOM_ACTION) return;
    Object.assign(this, {
      dialogType: AI_CUSTOM_DIALOG,
      renderDialog: (container: HTMLElement, props: DialogProps, handlers: DialogHandlers) =>
        customDialog.render(container, props, handlers),
    });
  }

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): boolean | Promise<boolean> {
    const runner = view.state.facet(aiRunner);
    const { theme, logger } = ctx;
    if (!runner || !theme || !logger) return false;
    if (this.action !== CUSTOM_ACTION) {
      startAiEdit(view, this.action, runner, theme, logger);
      return true;
    }
    const { eventBus } = ctx;
    if (!eventBus) return false;
    return requestDialog<{ prompts?: unknown }>(eventBus, AI_CUSTOM_DIALOG).then((answer) => {
      const prompts = typeof answer?.prompts === 'string' ? answer.prompts.trim() : '';
      if (!prompts) return false;
      startAiEdit(view, this.action, runner, theme, logger, prompts);
      return true;
    });
  }
}

/** The AI command of a registry id: "ai-" and the action. */
export function aiCommandFor(id: string): EditorCommand | undefined {
  return id.startsWith(AI_COMMAND_PREFIX) ? new AiCommand(id.slice(AI_COMMAND_PREFIX.length)) : undefined;
}

/** The AI commands of the menu; any other "ai-" id is an action of its own name, asked with the generic prompt. */
export const aiCommands: CommandFeature = {
  rows: (['polish', 'proofread', 'translate', 'summarize', 'custom'] as const).map((action) => [
    AI_COMMAND_PREFIX + action,
    new AiCommand(action),
  ]),
  commandFor: aiCommandFor,
};
