import type { EditorView } from '@codemirror/view';
import { DialogForm, type DialogField, type DialogValues } from '../workbench/dialog-form';
import type { DialogData, DialogHandlers, DialogProps } from '../workbench/dialog-renderer';
import { cardAttr } from './card-commands';
import { optional, runDialog, selectedText, trimmed } from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { blockLead, insertBlock, replaceMainSelection } from './primitives';

/** The four kinds of fenced block the menu offers. */
export type CodeBlockVariant = 'basic' | 'title' | 'highlight' | 'collapse';

const VARIANTS: readonly CodeBlockVariant[] = ['basic', 'title', 'highlight', 'collapse'];

/** What the code-block dialog answers. */
export interface CodeBlockAnswer extends DialogData {
  variant: CodeBlockVariant;
  lang: string;
  code: string;
  title?: string;
  highlightLines?: string;
  collapsedMaxLines?: number;
}

/** The leading decimal integer of a text (sign, digits, anything after ignored), or NaN. */
export function leadingInteger(text: string): number {
  const match = /^[+-]?\d+/.exec(text.trim());
  return match ? Number.parseInt(match[0], 10) : Number.NaN;
}

/** The fence for `code`: longer than any run of backquotes that could close it inside the code. */
export function fenceFor(code: string): string {
  let longest = 0;
  for (const match of code.matchAll(/^ {0,3}(`+)/gm)) longest = Math.max(longest, match[1]!.length);
  return '`'.repeat(Math.max(3, longest + 1));
}

/** The text of a fenced code block for a dialog answer. */
export function buildCodeFence(answer: CodeBlockAnswer): string {
  let info = answer.lang;
  if (answer.variant === 'title' && answer.title) info += cardAttr('title', answer.title);
  else if (answer.variant === 'highlight' && answer.highlightLines) info += `{${answer.highlightLines}}`;
  else if (answer.variant === 'collapse') info += ` :collapsed-lines=${answer.collapsedMaxLines ?? 10}`;
  const fence = fenceFor(answer.code);
  return `${fence}${info}\n${answer.code}\n${fence}\n`;
}

const langField: DialogField = {
  name: 'lang',
  label: '语言（可选）',
  placeholder: '如 javascript（留空无高亮）',
};

function codeField(rows: number): DialogField {
  return {
    name: 'code',
    label: '代码',
    type: 'textarea',
    rows,
    required: true,
    placeholder: '在此输入代码...',
  };
}

interface VariantForm {
  title: string;
  hint?: string;
  fields: readonly DialogField[];
  check?: (values: DialogValues) => string | null;
}

const variantForms: Readonly<Record<CodeBlockVariant, VariantForm>> = {
  basic: { title: '基础围栏', fields: [langField, codeField(8)] },
  title: {
    title: '带文件名',
    hint: '文件名写入围栏 info 字符串，如 title="example.js"',
    fields: [
      langField,
      { name: 'title', label: '文件名', required: true, placeholder: 'example.js' },
      codeField(8),
    ],
    check: (values) => (trimmed(values.title) ? null : '请填写文件名'),
  },
  highlight: {
    title: '行号高亮',
    hint: '行号从 1 开始，多个区间用逗号分隔，如 2,4-6',
    fields: [
      langField,
      { name: 'highlightLines', label: '高亮行', required: true, placeholder: '2,4-6' },
      codeField(8),
    ],
    check: (values) => (trimmed(values.highlightLines) ? null : '请填写高亮行号'),
  },
  collapse: {
    title: '折叠长代码',
    hint: '超出指定行数后折叠，预览中可点击「展开代码」；语法为围栏 `:collapsed-lines=N`',
    fields: [
      langField,
      {
        name: 'collapsedMaxLines',
        label: '最多展示行数',
        required: true,
        placeholder: '10',
        defaultValue: '10',
      },
      codeField(12),
    ],
    check: (values) =>
      leadingInteger(String(values.collapsedMaxLines ?? '')) >= 1
        ? null
        : '请填写有效的最多展示行数（正整数）',
  },
};

/** One form of the code-block dialog, for one variant. */
export class CodeBlockDialog extends DialogForm {
  constructor(readonly variant: CodeBlockVariant) {
    super();
  }

  override title(): string {
    return variantForms[this.variant].title;
  }

  override hint(): string | undefined {
    return variantForms[this.variant].hint;
  }

  fields(): readonly DialogField[] {
    return variantForms[this.variant].fields;
  }

  override validate(values: DialogValues): string | null {
    return variantForms[this.variant].check?.(values) ?? null;
  }

  toResult(values: DialogValues): CodeBlockAnswer | null {
    const code = String(values.code ?? '');
    if (code.trim() === '') return null;
    const answer: CodeBlockAnswer = { variant: this.variant, lang: trimmed(values.lang), code };
    if (this.variant === 'title') Object.assign(answer, optional('title', values.title));
    if (this.variant === 'highlight')
      Object.assign(answer, optional('highlightLines', values.highlightLines));
    if (this.variant === 'collapse')
      answer.collapsedMaxLines = leadingInteger(String(values.collapsedMaxLines));
    return answer;
  }
}

const dialogs = new Map(VARIANTS.map((v) => [v, new CodeBlockDialog(v)]));

/** Renders the code-block dialog of the props' variant (basic when missing or unknown). */
export function renderCodeBlockDialog(container: HTMLElement, props: DialogProps, handlers: DialogHandlers) {
  const variant = VARIANTS.includes(props.variant as CodeBlockVariant)
    ? (props.variant as CodeBlockVariant)
    : 'basic';
  return dialogs.get(variant)!.render(container, props, handlers);
}

/** Inserts a fenced code block of one variant, asking for language and code. */
export class CodeBlockCommand implements EditorCommand {
  readonly dialogType = 'codeBlock';
  readonly renderDialog = renderCodeBlockDialog;

  constructor(readonly variant: CodeBlockVariant) {}

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    const code = selectedText(view);
    return runDialog<CodeBlockAnswer>(
      view,
      ctx,
      this.dialogType,
      { variant: this.variant, ...(code ? { code } : {}) },
      (v, answer) => {
        // The code field shows the selection; what the user changed there is what goes in.
        const fence = buildCodeFence(answer);
        if (v.state.selection.main.empty) {
          insertBlock(v, fence);
        } else {
          // A fence after text on its line is no fence: it goes on a line of its own and stays selected.
          const lead = blockLead(v);
          replaceMainSelection(v, lead + fence, lead.length, lead.length + fence.length);
        }
        return true;
      },
    );
  }
}

/** The four code-block commands by id. */
export const codeBlockCommands: readonly (readonly [string, EditorCommand])[] = [
  ['codeBlockBasic', new CodeBlockCommand('basic')],
  ['codeBlockTitle', new CodeBlockCommand('title')],
  ['codeBlockHighlight', new CodeBlockCommand('highlight')],
  ['codeBlockCollapse', new CodeBlockCommand('collapse')],
];
