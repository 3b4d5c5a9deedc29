import type { Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { failureText } from '../core/failure-text';
import { basename } from '../core/paths';
import { htmlText, htmlToMarkdown } from '../editor/paste/html-to-markdown';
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

/** The name a pasted image without a file of its own (a screenshot) is uploaded under. */
export const PASTED_IMAGE_NAME = 'image.png';

/** Begins the message of an image on the clipboard that could not be read. */
export const CLIPBOARD_READ_FAILED = '无法读取剪贴板中的图片';

// Pasted and dropped files alike: the web view types a file by its name.
function isImage(file: { type: string }): boolean {
  return file.type.startsWith('image/');
}

/** Inserts a placeholder line per image file at the selection and starts all their uploads at once. */
export function uploadImageFiles(
  files: Iterable<File>,
  view: EditorView,
  uploader?: FileUploader,
  notify: UploadNotify = hostNotify,
): void {
  for (const file of files) {
    if (!isImage(file)) continue;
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

// A paste whose image only the host can read: WebKitGTK gives the page neither files nor text when
// the clipboard holds an image or copied files (their list's type shows, its text is empty). An
// image copied in a web browser comes with HTML that is its <img> alone and no text; the image is
// what was copied, and that HTML's image link goes in only when the host finds no image. Null
// when the clipboard carries text, which is the editor's own paste's.
function imageOnly(data: DataTransfer): { fallback: string } | null {
  if (data.files.length > 0 || data.getData('text/plain')) return null;
  const html = data.getData('text/html');
  if (html) return htmlText(html).trim() ? null : { fallback: htmlToMarkdown(html) };
  return data.getData('text/uri-list') ? null : { fallback: '' };
}

// The image files the host's clipboard holds. Copied files are read through the host's file
// commands, which apply the file-system scope; only image files are read at all.
async function hostClipboardImages(): Promise<{ files: File[]; failures: string[] }> {
  const held = await invoke('clipboard_read_image', {});
  if (held === null) return { files: [], failures: [] };
  if (held instanceof Uint8Array)
    return { files: [new File([held], PASTED_IMAGE_NAME, { type: 'image/png' })], failures: [] };
  const images = held.filter(isImage);
  const reads = await Promise.allSettled(images.map(({ path }) => invoke('fs_read_file', { path })));
  const files: File[] = [];
  const failures: string[] = [];
  reads.forEach((read, i) => {
    const { path, type } = images[i];
    if (read.status === 'fulfilled') files.push(new File([read.value], basename(path), { type }));
    else failures.push(failureText(read.reason));
  });
  return { files, failures };
}

// The host clipboard's images go in as dropped ones do, at the selection as it is once they have
// been read. Files that cannot be read are named in one message; the others go in. Without any
// image the fallback text is pasted there.
async function pasteHostClipboard(
  view: EditorView,
  fallback: string,
  uploader?: FileUploader,
  notify: UploadNotify = hostNotify,
): Promise<void> {
  let images: { files: File[]; failures: string[] };
  try {
    images = await hostClipboardImages();
  } catch (error) {
    images = { files: [], failures: [failureText(error)] };
  }
  if (images.failures.length > 0)
    notify(`${CLIPBOARD_READ_FAILED}: ${images.failures.join('\n')}`).catch(() => {});
  // The editor may have gone (a rebuilt editor shell) or turned read-only (an AI edit) meanwhile.
  if (!view.dom.isConnected || view.state.readOnly) return;
  if (images.files.length > 0 || images.failures.length > 0 || !fallback) {
    uploadImageFiles(images.files, view, uploader, notify);
    return;
  }
  const { from, to } = view.state.selection.main;
  view.dispatch({
    changes: { from, to, insert: fallback },
    selection: { anchor: from + fallback.length },
    userEvent: 'input.paste',
  });
}

/** The editor's handling of pasted and dropped files: the images among them are uploaded. */
export function imagePasteAndDrop(uploader?: FileUploader): Extension[] {
  return [
    uploadPlaceholderField,
    EditorView.domEventHandlers({
      paste(event, view) {
        const data = event.clipboardData;
        if (!data) return false;
        // Files come before any text of the clipboard; a read-only editor (an AI edit waiting for
        // its answer) takes neither, and the editor's own paste leaves it alone too.
        if (data.files.length > 0) {
          if (!view.state.readOnly) uploadImageFiles(data.files, view, uploader);
          return true;
        }
        // Text, or a read-only editor, is the editor's own paste's.
        const only = view.state.readOnly ? null : imageOnly(data);
        if (!only) return false;
        void pasteHostClipboard(view, only.fallback, uploader);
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
