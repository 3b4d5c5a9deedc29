import { EditorView } from '@codemirror/view';
import { htmlText, htmlToMarkdown } from './html-to-markdown';
import { setPasteChoice } from './paste-choice';

// A rich paste becomes Markdown in one transaction that also records the choice, so the switch can
// swap it for the plain text. Events this handler leaves alone go to the editor's own paste.
function pasteRichText(data: DataTransfer, event: ClipboardEvent, view: EditorView): boolean {
  const html = data.getData('text/html');
  if (!html) return false;
  // A clipboard that holds HTML alone gives no text in WebKitGTK, and its markup as the URI list,
  // which the editor's own paste would put in as it is: the plain choice is then the HTML's text.
  const plain = data.getData('text/plain') || htmlText(html);
  if (!plain) return false;
  const markdown = htmlToMarkdown(html);
  if (!markdown || markdown === plain) return false;
  event.preventDefault();
  const { from, to } = view.state.selection.main;
  view.dispatch({
    changes: { from, to, insert: markdown },
    // After the pasted text, as a plain paste leaves it: mapped, the caret would stay in front.
    selection: { anchor: from + markdown.length },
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

/** HTML pastes become Markdown; a paste that carries files is left to the file handling of the features. */
export const richPaste = EditorView.domEventHandlers({
  paste(event, view) {
    const data = event.clipboardData;
    // A read-only editor (an AI edit waiting for its answer) leaves it to the editor's own paste.
    if (!data || data.files.length > 0 || view.state.readOnly) return false;
    return pasteRichText(data, event, view);
  },
});
