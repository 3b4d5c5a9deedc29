// @vitest-environment happy-dom
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../host/fake-host';
import { richPaste } from '../editor/paste/rich-paste';
import { setHostTransport } from '../host/invoke';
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
      // As the program installs them: the editor's own rich paste, then the upload feature's.
      extensions: [richPaste, imagePasteAndDrop(uploader), EditorState.readOnly.of(readOnly)],
    }),
    parent: document.body,
  });
  views.push(view);
  return view;
}

afterEach(() => {
  views.splice(0).forEach((v) => v.destroy());
  setHostTransport(null);
});

// Pastes an event carrying the files and the data by type; answers whether its default was prevented.
function pasteEvent(view: EditorView, files: File[], data: Record<string, string>): boolean {
  const event = new Event('paste', { bubbles: true, cancelable: true });
  const clipboardData = { files, getData: (type: string) => data[type] ?? '' };
  Object.defineProperty(event, 'clipboardData', { value: clipboardData });
  view.contentDOM.dispatchEvent(event);
  return event.defaultPrevented;
}

function paste(view: EditorView, files: File[], text = ''): boolean {
  return pasteEvent(view, files, { 'text/plain': text });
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

describe('paste of an event without files or text', () => {
  const bytes = (text: string) => new TextEncoder().encode(text);

  // A host with an image and a text file on its disk; the uploader records what it was given.
  function setup(clipboard: FakeHost['clipboard']) {
    const host = new FakeHost();
    host.clipboard = clipboard;
    host.seedFile('/pics/shot.png', 'PNG shot');
    host.seedFile('/pics/b.jpg', 'JPEG b');
    host.seedFile('/pics/notes.txt', 'notes');
    setHostTransport(host.transport);
    const uploaded: string[] = [];
    const uploader: FileUploader = async (file) => {
      uploaded.push(`${file.name} ${file.type} ${await file.text()}`);
      return { url: `assets/${file.name}`, msg: file.name };
    };
    return { host, uploaded, view: editor('', uploader) };
  }
  const asked = (host: FakeHost) => host.commandNames().includes('clipboard_read_image');

  it.each([
    [
      'an image on the clipboard',
      bytes('PNG screenshot'),
      ['image.png image/png PNG screenshot'],
      '![image.png](assets/image.png)\n',
    ],
    [
      'copied files, only the images read',
      [
        { path: '/pics/shot.png', type: 'image/png' },
        { path: '/pics/notes.txt', type: 'text/plain' },
        { path: '/pics/b.jpg', type: 'image/jpeg' },
      ],
      ['shot.png image/png PNG shot', 'b.jpg image/jpeg JPEG b'],
      '![shot.png](assets/shot.png)\n![b.jpg](assets/b.jpg)\n',
    ],
  ])(
    '%s: the host is asked and the images upload as dropped ones',
    async (_name, clipboard, uploads, text) => {
      const { host, uploaded, view } = setup(clipboard);
      expect(pasteEvent(view, [], {})).toBe(true);
      await vi.waitFor(() => expect(view.state.doc.toString()).toBe(text));
      expect(uploaded).toEqual(uploads);
      expect(host.calls.filter((c) => c.command === 'fs_read_file').map((c) => c.args.path)).not.toContain(
        '/pics/notes.txt',
      );
    },
  );

  it('inserts nothing when the host holds no image, and leaves text pastes to the editor', async () => {
    const { host, view } = setup(null);
    expect(pasteEvent(view, [], {})).toBe(true);
    await vi.waitFor(() => expect(asked(host)).toBe(true));
    await settled();
    expect(view.state.doc.toString()).toBe('');
    pasteEvent(view, [], { 'text/plain': 'typed text' });
    pasteEvent(view, [], { 'text/html': '<b>bold</b>', 'text/plain': 'bold' });
    expect(view.state.doc.toString()).toBe('typed text**bold**');
    expect(host.commandNames().filter((c) => c === 'clipboard_read_image')).toHaveLength(1);
  });

  // A browser's copy of an image: its <img> as HTML, no text, and the image itself.
  const copiedImage = { 'text/html': '<meta charset="utf-8"><img src="https://e.example/a.png" alt="a">' };
  it.each([
    ['the image, uploaded', bytes('PNG copied'), '![image.png](assets/image.png)\n'],
    ["the HTML's link when the host holds no image", null, '![a](https://e.example/a.png)'],
  ])('an image copied in a browser pastes %s, the caret after it', async (_name, clipboard, text) => {
    const { host, view } = setup(clipboard);
    expect(pasteEvent(view, [], copiedImage)).toBe(true);
    await vi.waitFor(() => expect(view.state.doc.toString()).toBe(text));
    expect(view.state.selection.main.head).toBe(text.length);
    expect(asked(host)).toBe(true);
  });

  it('leaves HTML that shows text to the rich paste, with or without the plain text', async () => {
    const { host, view } = setup(bytes('PNG'));
    pasteEvent(view, [], { 'text/html': '<p>an <img src="a.png"> image</p>' });
    expect(view.state.doc.toString()).toBe('an ![](a.png) image');
    await settled();
    expect(asked(host)).toBe(false);
  });

  it('names the files it cannot read, and uploads the others', async () => {
    const { host, uploaded, view } = setup([
      { path: '/pics/gone.png', type: 'image/png' },
      { path: '/pics/shot.png', type: 'image/png' },
    ]);
    pasteEvent(view, [], {});
    await vi.waitFor(() => expect(view.state.doc.toString()).toBe('![shot.png](assets/shot.png)\n'));
    expect(uploaded).toEqual(['shot.png image/png PNG shot']);
    expect(host.dialogs).toEqual([
      {
        kind: 'message',
        options: {
          message:
            '无法读取剪贴板中的图片: failed to open the file /pics/gone.png: No such file or directory',
          kind: 'warning',
        },
      },
    ]);
  });

  it('says why when the host cannot read its clipboard', async () => {
    const { host, view } = setup(null);
    host.failOn('clipboard_read_image', 'the clipboard is gone');
    pasteEvent(view, [], {});
    await vi.waitFor(() => expect(host.dialogs).toHaveLength(1));
    expect(host.dialogs[0]).toMatchObject({
      options: { message: '无法读取剪贴板中的图片: the clipboard is gone' },
    });
    expect(view.state.doc.toString()).toBe('');
  });

  it('inserts nothing into an editor that went before the host answered', async () => {
    const { host, uploaded, view } = setup(bytes('PNG'));
    pasteEvent(view, [], {});
    view.destroy();
    await vi.waitFor(() => expect(asked(host)).toBe(true));
    await settled();
    expect(view.state.doc.toString()).toBe('');
    expect(uploaded).toEqual([]);
  });
});
