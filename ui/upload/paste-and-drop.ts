import type { Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { htmlToMarkdown } from '../editor/paste/html-to-markdown';
import { setPasteChoice } from '../editor/paste/paste-choice';
import type { Uploader } from './upload-result';

// A rich paste becomes Markdown in one transaction that also records the choice, so the switch can
// swap it for the plain text. Events this handler leaves alone go to the editor's own paste.
function pasteRichText(event: ClipboardEvent, view: EditorView): boolean {
  const data = event.clipboardData;
  // Clipboard files belong to the image upload, which takes them before any text.
  if (!data || data.files.length > 0) return false;
  const html = data.getData('text/html');
  const plain = data.getData('text/plain');
  if (!html || !plain) return false;
  const markdown = htmlToMarkdown(html);
  if (!markdown || markdown === plain) return false;
  event.preventDefault();
  const { from, to } = view.state.selection.main;
  view.dispatch({
    changes: { from, to, insert: markdown },
    effects: setPasteChoice.of({
      from,
      to: from + markdown.length,
      plainText: plain,
      markdownText: markdown,
      active: 'markdown',
    }),
    userEvent: 'input.paste',
  });
  return true;
}

/** The editor's paste handling: HTML pastes are converted to Markdown; image files come with the upload. */
export function pasteAndDropHandling(_uploader?: Uploader): Extension[] {
  return [EditorView.domEventHandlers({ paste: pasteRichText })];
}
