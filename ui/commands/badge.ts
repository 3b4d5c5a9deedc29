import type { EditorView } from '@codemirror/view';
import { DialogForm, type DialogField, type DialogValues } from '../workbench/dialog-form';
import type { DialogData } from '../workbench/dialog-renderer';
import { runDialog, trimmed } from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { replaceMainSelection, wrapSelection } from './primitives';

const variants = [
  { value: 'note', label: '说明' },
  { value: 'tip', label: '提示' },
  { value: 'important', label: '重要' },
  { value: 'warning', label: '警告' },
  { value: 'caution', label: '谨慎' },
  { value: 'danger', label: '危险' },
];

const positions = [
  { value: 'middle', label: '默认' },
  { value: 'top', label: '顶部' },
  { value: 'bottom', label: '底部' },
];

/** The dialog of a badge. */
export class BadgeDialog extends DialogForm {
  override title(): string {
    return '插入徽章';
  }

  fields(): readonly DialogField[] {
    return [
      { name: 'text', label: '文本', required: true, placeholder: '徽章文字' },
      { name: 'variant', label: '样式', type: 'select', options: variants, defaultValue: 'note' },
      { name: 'position', label: '位置', type: 'select', options: positions, defaultValue: 'middle' },
    ];
  }

  toResult(values: DialogValues): DialogData | null {
    const text = trimmed(values.text);
    if (!text) return null;
    const position = trimmed(values.position);
    return {
      text,
      variant: trimmed(values.variant) || 'note',
      ...(position && position !== 'middle' ? { position } : {}),
    };
  }
}

const badgeDialog = new BadgeDialog();

/** Wraps the selection as a badge at once, or asks for the badge's text and style. */
export class BadgeCommand implements EditorCommand {
  readonly dialogType = 'badge';
  readonly renderDialog = badgeDialog.render.bind(badgeDialog);

  execute(view: EditorView, payload: unknown, ctx: CommandContext): Promise<boolean> {
    return BadgeCommand.applyBadge(view, ctx, payload);
  }

  /** The badge command's work, shared with callers that pass a variant in the payload. */
  static applyBadge(view: EditorView, ctx: CommandContext, payload: unknown): Promise<boolean> {
    if (!view.state.selection.main.empty) {
      const variant = trimmed((payload as { variant?: unknown } | null | undefined)?.variant) || 'note';
      wrapSelection(view, '[', `]{.${variant}}`);
      return Promise.resolve(true);
    }
    return runDialog<DialogData>(view, ctx, 'badge', undefined, (v, a) => {
      const text = trimmed(a.text);
      if (!text) return false;
      const position = trimmed(a.position);
      replaceMainSelection(
        v,
        `[${text}]{.${trimmed(a.variant) || 'note'}${position ? ` .${position}` : ''}}`,
        1,
        1 + text.length,
      );
      return true;
    });
  }
}
