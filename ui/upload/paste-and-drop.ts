import type { Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import type { MessageKind } from '../host/commands';
import { invoke } from '../host/invoke';
import {
  failedUploadNotice,
  imageLink,
  lostUploadNotice,
  noUploaderNotice,
  uploadingPlaceholder,
} from './image-link';
import { addUploadPlaceholder, removeUploadPlaceholder, uploadPlaceholderField } from './upload-placeholder';
import type { FileUploader } from './upload-result';

// Upload ids are shared by every editor of the page, so a late upload of a replaced editor can
// never finish a placeholder of the new one.
const uploadIds = { last: 0 };

/** How an upload's text ended: written, dropped after the user changed the placeholder, or lost to a rewrite. */
export type UploadEnd = 'written' | 'changed' | 'lost' | 'gone';

/** Puts the text in place of the upload's placeholder, or only forgets it when the placeholder is not there. */
export function finishUpload(view: EditorView, id: number, text: string): UploadEnd {
  const placeholder = view.state.field(uploadPlaceholderField, false)?.get(id);
  if (!placeholder) return 'gone';
  const { from, to } = placeholder;
  if (placeholder.lost || view.state.sliceDoc(from, to) !== placeholder.text) {
    view.dispatch({ effects: removeUploadPlaceholder.of(id) });
    return placeholder.lost ? 'lost' : 'changed';
  }
  view.dispatch({ changes: { from, to, insert: text }, effects: removeUploadPlaceholder.of(id) });
  return 'written';
}

/** Tells the user about an uploaded image whose link has no place left; the host's message box by default. */
export type UploadNotify = (message: string) => Promise<unknown>;

const hostNotify: UploadNotify = (message) =>
  invoke('dialog_message', { message, kind: 'warning' satisfies MessageKind });

/** Inserts a placeholder line per image file at the selection and starts all their uploads at once. */
export function uploadImageFiles(
  files: Iterable<File>,
  view: EditorView,
  uploader?: FileUploader,
  notify: UploadNotify = hostNotify,
): void {
  for (const file of files) {
    if (!file.type.startsWith('image/')) continue;
    const text = uploadingPlaceholder(file.name);
    const { from, to } = view.state.selection.main;
    const id = ++uploadIds.last;
    view.dispatch({
      changes: { from, to, insert: text + '\n' },
      selection: { anchor: from + text.length + 1 },
      effects: addUploadPlaceholder.of({ id, from, to: from + text.length, text }),
      userEvent: 'input.paste',
    });
    if (!uploader) {
      finishUpload(view, id, noUploaderNotice(file.name));
      continue;
    }
    // A throwing uploader is a failed upload like any other; nothing reaches the editor.
    Promise.resolve()
      .then(() => uploader(file))
      .then(
        ({ url, msg }) => {
          const link = imageLink(msg, url);
          // The failure of a lost upload was shown already; a finished one would vanish unseen.
          if (finishUpload(view, id, link) === 'lost') notify(lostUploadNotice(link)).catch(() => {});
        },
        () => finishUpload(view, id, failedUploadNotice(file.name)),
      );
  }
}

/** The editor's handling of pasted and dropped files: the images among them are uploaded. */
export function imagePasteAndDrop(uploader?: FileUploader): Extension[] {
  return [
    uploadPlaceholderField,
    EditorView.domEventHandlers({
      paste(event, view) {
        const data = event.clipboardData;
        if (!data || data.files.length === 0) return false;
        // Files come before any text of the clipboard; a read-only editor (an AI edit waiting for
        // its answer) takes neither, and the editor's own paste leaves it alone too.
        if (!view.state.readOnly) uploadImageFiles(data.files, view, uploader);
        return true;
      },
      drop(event, view) {
        const data = event.dataTransfer;
        if (!data || data.files.length === 0) return false;
        event.preventDefault();
        if (view.state.readOnly) return true;
        dropFiles(view, [...data.files], { x: event.clientX, y: event.clientY }, uploader);
        return true;
      },
    }),
  ];
}

/** Moves the cursor to the drop point when it lies on the text, then uploads the image files there. */
export function dropFiles(
  view: EditorView,
  files: File[],
  point: { x: number; y: number },
  uploader?: FileUploader,
): void {
  const pos = view.posAtCoords(point);
  if (pos !== null) view.dispatch({ selection: { anchor: pos } });
  uploadImageFiles(files, view, uploader);
}
