import type { EditorView } from '@codemirror/view';
import { escapeLinkDestination, escapeLinkText, escapeLinkTitle } from '../core/markdown-text';
import { DialogForm, type DialogField, type DialogValues } from '../workbench/dialog-form';
import type { DialogData } from '../workbench/dialog-renderer';
import { optional, runDialog, selectedText, trimmed } from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { replaceMainSelection } from './primitives';

/** What the link and image dialogs answer. */
export interface LinkAnswer extends DialogData {
  text: string;
  url: string;
  title?: string;
  maxWidth?: string;
}

/** The part of a link after its address: a blank and the quoted title, or nothing. */
export function titlePart(title: string | undefined): string {
  return title ? ` "${escapeLinkTitle(title)}"` : '';
}

/** An inline link's Markdown: the text, address and title written so that they read back as given. */
export function inlineLink(answer: LinkAnswer): string {
  const text = escapeLinkText(answer.text || answer.url);
  return `[${text}](${escapeLinkDestination(answer.url)}${titlePart(answer.title)})`;
}

/** An image's Markdown, the width attribute after it when one is given. */
export function inlineImage(answer: LinkAnswer): string {
  const width = answer.maxWidth ? `{max-width=${answer.maxWidth}}` : '';
  return `![${escapeLinkText(answer.text)}](${escapeLinkDestination(answer.url)}${titlePart(answer.title)})${width}`;
}

function linkAnswer(values: DialogValues, extra: readonly 'maxWidth'[] = []): LinkAnswer | null {
  const url = trimmed(values.url);
  if (!url) return null;
  const answer: LinkAnswer = { text: trimmed(values.text), url, ...optional('title', values.title) };
  for (const name of extra) Object.assign(answer, optional(name, values[name]));
  return answer;
}

/** The dialog of an inline link. */
export class LinkDialog extends DialogForm {
  fields(): readonly DialogField[] {
    return [
      { name: 'text', label: '文本' },
      { name: 'url', label: '链接', type: 'url', required: true },
      { name: 'title', label: '标题（可选）' },
    ];
  }

  toResult(values: DialogValues): LinkAnswer | null {
    return linkAnswer(values);
  }
}

/** The dialog of an image. */
export class ImageDialog extends DialogForm {
  override title(): string {
    return '插入图片';
  }

  fields(): readonly DialogField[] {
    return [
      { name: 'text', label: '图片描述' },
      { name: 'url', label: '图片链接', type: 'url', required: true },
      { name: 'title', label: '标题（可选）' },
      { name: 'maxWidth', label: '最大宽度', placeholder: '如 100% 或 500px' },
    ];
  }

  toResult(values: DialogValues): LinkAnswer | null {
    return linkAnswer(values, ['maxWidth']);
  }
}

const linkDialog = new LinkDialog();
const imageDialog = new ImageDialog();

/** Writes an inline link for the selection. */
export class LinkCommand implements EditorCommand {
  readonly dialogType = 'link';
  readonly renderDialog = linkDialog.render.bind(linkDialog);

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    const s = selectedText(view);
    return runDialog<LinkAnswer>(view, ctx, this.dialogType, { text: s, url: s }, (v, a) => {
      replaceMainSelection(v, inlineLink(a));
      return true;
    });
  }
}

/** Writes an image for the selection's description. */
export class ImageCommand implements EditorCommand {
  readonly dialogType = 'image';
  readonly renderDialog = imageDialog.render.bind(imageDialog);

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    return runDialog<LinkAnswer>(
      view,
      ctx,
      this.dialogType,
      { text: selectedText(view), url: '' },
      (v, a) => {
        replaceMainSelection(v, inlineImage(a));
        return true;
      },
    );
  }
}
