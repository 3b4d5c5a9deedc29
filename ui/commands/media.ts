import type { EditorView } from '@codemirror/view';
import { DialogForm, type DialogField, type DialogValues } from '../workbench/dialog-form';
import type { DialogData, DialogHandlers, DialogProps } from '../workbench/dialog-renderer';
import { optional, runDialog, selectedText, trimmed } from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { replaceMainSelection } from './primitives';

/** The three embed kinds. */
export type MediaKind = 'video' | 'audio' | 'iframe';

const kindNames: Readonly<Record<MediaKind, string>> = { video: '视频', audio: '音频', iframe: '嵌入页' };

/** What the media dialog answers. */
export interface MediaAnswer extends DialogData {
  kind: MediaKind;
  label: string;
  url: string;
  poster?: string;
  maxWidth?: string;
  maxHeight?: string;
}

// Blanks would end the address inside the embed line; the dialect reads the rest up to ")" or "}".
function encodeBlanks(url: string): string {
  return url.replace(/\s/g, (c) => encodeURIComponent(c));
}

/**
 * The embed line of an answer. The dialect reads only a poster after an embed ("{poster=URL}"): a
 * width or height written there would break the poster address or the embed itself, so only the
 * poster is written.
 */
export function buildMediaMarkdown(answer: MediaAnswer): string {
  const attrs = answer.poster ? `{poster=${encodeBlanks(answer.poster)}}` : '';
  return `!${answer.kind}[${answer.label}](${encodeBlanks(answer.url)})${attrs}\n`;
}

const sizeFields: readonly DialogField[] = [
  { name: 'maxWidth', label: '最大宽度', placeholder: '如 100% 或 500px' },
  { name: 'maxHeight', label: '最大高度', placeholder: '如 100% 或 500px' },
];

/** The dialog of one embed kind. */
export class MediaDialog extends DialogForm {
  constructor(readonly kind: MediaKind) {
    super();
  }

  override title(): string {
    return '插入' + kindNames[this.kind];
  }

  fields(): readonly DialogField[] {
    return [
      { name: 'label', label: '标题', placeholder: '显示标题' },
      { name: 'url', label: '地址', type: 'url', required: true, placeholder: 'https://...' },
      ...(this.kind === 'iframe'
        ? []
        : [{ name: 'poster', label: '封面（可选）', type: 'url', placeholder: 'https://...' }]),
      ...(this.kind === 'audio' ? [] : sizeFields),
    ];
  }

  toResult(values: DialogValues): MediaAnswer | null {
    const url = trimmed(values.url);
    if (!url) return null;
    return {
      kind: this.kind,
      label: trimmed(values.label) || kindNames[this.kind],
      url,
      ...optional('poster', values.poster),
      ...optional('maxWidth', values.maxWidth),
      ...optional('maxHeight', values.maxHeight),
    };
  }
}

function kindOf(value: unknown): MediaKind {
  return value === 'audio' || value === 'iframe' ? value : 'video';
}

/** Renders the media dialog of the props' kind (video when missing). */
export function renderMediaDialog(container: HTMLElement, props: DialogProps, handlers: DialogHandlers) {
  return new MediaDialog(kindOf(props.kind)).render(container, props, handlers);
}

/** Inserts a video, audio or iframe embed. */
export class MediaCommand implements EditorCommand {
  readonly dialogType = 'media';
  readonly renderDialog = renderMediaDialog;

  constructor(readonly kind: MediaKind) {}

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    const s = selectedText(view);
    return runDialog<MediaAnswer>(
      view,
      ctx,
      this.dialogType,
      { kind: this.kind, ...(s ? { label: s } : {}) },
      (v, a) => {
        replaceMainSelection(v, buildMediaMarkdown(a));
        return true;
      },
    );
  }
}
