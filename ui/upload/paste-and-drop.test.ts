// @vitest-environment happy-dom
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it } from 'vitest';
import { imagePasteAndDrop, uploadImageFiles } from './paste-and-drop';
import { uploadPlaceholderField } from './upload-placeholder';
import type { FileUploader, UploadResult } from './upload-result';

interface Pending {
  name: string;
  resolve(result: UploadResult): void;
  reject(error: Error): void;
}

// An uploader whose answers the test gives, in any order.
function manualUploader(): { uploader: FileUploader; pending: Pending[] } {
  const pending: Pending[] = [];
  const uploader: FileUploader = (file) =>
    new Promise((resolve, reject) => pending.push({ name: file.name, resolve, reject }));
  return { uploader, pending };
}

const image = (name: string, type = 'image/png') => new File(['x'], name, { type });
const settled = () => new Promise((r) => setTimeout(r, 0));
const views: EditorView[] = [];

function editor(doc: string, uploader?: FileUploader, readOnly = false): EditorView {
  const view = new EditorView({
    state: EditorState.create({
      doc,
      extensions: [imagePasteAndDrop(uploader), EditorState.readOnly.of(readOnly)],
    }),
    parent: document.body,
  });
  views.push(view);
  return view;
}

afterEach(() => views.splice(0).forEach((v) => v.destroy()));

function paste(view: EditorView, files: File[], text = ''): boolean {
  const event = new Event('paste', { bubbles: true, cancelable: true });
  const clipboardData = { files, getData: (type: string) => (type === 'text/plain' ? text : '') };
  Object.defineProperty(event, 'clipboardData', { value: clipboardData });
  view.contentDOM.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('uploadImageFiles', () => {
  it('puts one placeholder line per image at the cursor and replaces each as its upload ends', async () => {
    const { uploader, pending } = manualUploader();
    const view = editor('', uploader);
    uploadImageFiles([image('a.png'), image('b.png')], view, uploader);
    expect(view.state.doc.toString()).toBe('![Uploading a.png...]()\n![Uploading b.png...]()\n');
    expect(view.state.selection.main.head).toBe(view.state.doc.length);
    await settled();
    pending[1].resolve({ url: 'https://i.x/b.png', msg: 'b.png' });
    await settled();
    expect(view.state.doc.toString()).toBe('![Uploading a.png...]()\n![b.png](https://i.x/b.png)\n');
    pending[0].resolve({ url: 'assets/a-1.png', msg: 'a.png' });
    await settled();
    expect(view.state.doc.toString()).toBe('![a.png](assets/a-1.png)\n![b.png](https://i.x/b.png)\n');
    expect(view.state.field(uploadPlaceholderField).size).toBe(0);
  });

  it('replaces the selection and passes over files that are no images', () => {
    const view = editor('keep THIS text');
    view.dispatch({ selection: { anchor: 5, head: 9 } });
    uploadImageFiles([image('notes.txt', 'text/plain'), image('c.png')], view);
    expect(view.state.doc.toString()).toBe('keep > 提示: 尚未配置上传接口，无法粘贴图片 (c.png)\n text');
  });

  it.each([
    ['typed right before it', 0, 'x', true],
    ['typed right after it', 23, 'x', true],
    ['typed inside it', 5, 'x', false],
    ['deleted', null, '', false],
  ])('a placeholder with text %s is replaced: %s', async (_name, at, insert, replaced) => {
    const { uploader, pending } = manualUploader();
    const view = editor('', uploader);
    uploadImageFiles([image('a.png')], view, uploader);
    const changes = at === null ? { from: 0, to: 23 } : { from: at, insert };
    view.dispatch({ changes });
    const before = view.state.doc.toString();
    await settled();
    pending[0].resolve({ url: 'u.png', msg: 'a.png' });
    await settled();
    const after = view.state.doc.toString();
    if (replaced) expect(after).toBe(before.replace('![Uploading a.png...]()', '![a.png](u.png)'));
    else expect(after).toBe(before);
    expect(view.state.field(uploadPlaceholderField).size).toBe(0);
  });

  it('a failed or throwing upload leaves the failure notice', async () => {
    const view = editor('');
    uploadImageFiles([image('a.png')], view, () => Promise.reject(new Error('no')));
    uploadImageFiles([image('b.png')], view, () => {
      throw new Error('at once');
    });
    await settled();
    expect(view.state.doc.toString()).toBe('> 提示: 上传失败 (a.png)\n> 提示: 上传失败 (b.png)\n');
  });

  it('an upload that ends after its editor was destroyed throws nothing', async () => {
    const { uploader, pending } = manualUploader();
    const view = editor('', uploader);
    uploadImageFiles([image('a.png')], view, uploader);
    view.destroy();
    const unhandled: unknown[] = [];
    const onUnhandled = (reason: unknown) => unhandled.push(reason);
    process.on('unhandledRejection', onUnhandled);
    await settled();
    pending[0].resolve({ url: 'u.png', msg: 'a.png' });
    await settled();
    process.off('unhandledRejection', onUnhandled);
    expect(unhandled).toEqual([]);
  });
});

describe('paste of files', () => {
  it('uploads the images and pastes no text of the clipboard', () => {
    const view = editor('');
    expect(paste(view, [image('a.txt', 'text/plain')], 'text')).toBe(true);
    expect(view.state.doc.toString()).toBe('');
    expect(paste(view, [image('a.png')], 'text')).toBe(true);
    expect(view.state.doc.toString()).toContain('(a.png)');
  });

  it('inserts nothing while the editor is read-only', () => {
    const view = editor('text', undefined, true);
    expect(paste(view, [image('a.png')])).toBe(true);
    expect(view.state.doc.toString()).toBe('text');
  });
});
