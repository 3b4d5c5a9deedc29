// @vitest-environment happy-dom
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../host/fake-host';
import { setHostTransport } from '../host/invoke';
import { dropImagePaths, imageTypeOf } from './dropped-paths';
import { pasteAndDropHandling } from './paste-and-drop';

afterEach(() => setHostTransport(null));

describe('dropImagePaths', () => {
  it.each([
    ['/p/a.png', 'image/png'],
    ['/p/B.JPG', 'image/jpeg'],
    ['/p/icon.svg', 'image/svg+xml'],
    ['/p/note.md', undefined],
    ['/p/png', undefined],
  ])('%s is taken as %s', (path, type) => {
    expect(imageTypeOf(path)).toBe(type);
  });

  it.each([
    ['paths without an image', ['/p/note.md', '/p/folder'], false, false],
    ['an image on a read-only editor', ['/p/a.png'], true, true],
  ])('%s: nothing is read or inserted', async (_name, paths, readOnly, answer) => {
    const host = new FakeHost();
    host.seedFile('/p/a.png', 'PNG');
    setHostTransport(host.transport);
    const view = new EditorView({
      state: EditorState.create({
        doc: 'text',
        extensions: [pasteAndDropHandling(), EditorState.readOnly.of(readOnly)],
      }),
    });
    expect(await dropImagePaths(view, paths, { x: 0, y: 0 })).toBe(answer);
    expect(view.state.doc.toString()).toBe('text');
    expect(host.commandNames()).toEqual([]);
    view.destroy();
  });
});
