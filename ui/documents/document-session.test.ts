// @vitest-environment happy-dom
import {
  chmodSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Text } from '@codemirror/state';
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHostTransport } from '../host/invoke';
import { fnv1a } from '../host/file-hash';
import { isMarkdownPath } from './document-file';
import { DocumentSession, fileSummary, relativeToRoot } from './document-session';

// A host over a real temporary folder: the file calls go to the disk with the host's own rules
// (listings without following links, whole-file writes), the dialogs answer from a script.
const dir = mkdtempSync(join(tmpdir(), 'dreva-session-'));
const host = {
  answers: [] as unknown[],
  titles: [] as string[],
  questions: 0,
  shown: [] as { message: string; buttons?: string }[],
  failWrite: null as string | null,
  failTitle: null as string | null,
  // Folders whose listing fails as a folder without read permission does (also for root).
  unreadable: new Set<string>(),
  transport: async (command: string, args: Record<string, unknown>): Promise<unknown> => {
    const path = String(args.path ?? '');
    switch (command) {
      case 'fs_read_dir':
        if (host.unreadable.has(path)) throw `failed to read the folder ${path}: Permission denied`;
        try {
          return readdirSync(path).map((name) => {
            const s = lstatSync(join(path, name));
            return { name, isDirectory: s.isDirectory(), isFile: s.isFile(), isSymlink: s.isSymbolicLink() };
          });
        } catch (error) {
          throw `failed to read the folder ${path}: ${(error as Error).message}`;
        }
      case 'fs_stat':
        return { isFile: true, isDirectory: false, isSymlink: false, size: 0, mtime: statSync(path).mtimeMs };
      case 'fs_fingerprint': {
        const s = statSync(path, { bigint: true, throwIfNoEntry: false });
        if (!s) return { exists: false };
        const bytes = new Uint8Array(readFileSync(path));
        return {
          exists: true,
          id: `${s.dev}:${s.ino}`,
          size: bytes.length,
          mtime: String(s.mtimeNs),
          hash: fnv1a(bytes),
        };
      }
      case 'fs_read_text_file':
        try {
          return new Uint8Array(readFileSync(path));
        } catch (error) {
          throw `failed to open the file ${path}: ${(error as Error).message}`;
        }
      case 'fs_write_text_file':
        if (host.failWrite) throw host.failWrite;
        writeFileSync(path, args.data as Uint8Array);
        return null;
      case 'dialog_message':
        host.shown.push(args as { message: string; buttons?: string });
        if (args.buttons !== 'YesNo') return 'Ok';
        host.questions++;
        return host.answers.shift() ?? 'No';
      case 'dialog_open':
      case 'dialog_save':
        return host.answers.shift() ?? null;
      case 'window_set_title':
        if (host.failTitle) throw host.failTitle;
        host.titles.push(String(args.value));
        return null;
      default:
        throw `Command ${command} not allowed by ACL`;
    }
  },
};

const file = (name: string, content: string | Uint8Array) => {
  const path = join(dir, name);
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, content);
  return path;
};
const settled = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  setHostTransport(host.transport);
  host.answers = [];
  host.titles = [];
  host.questions = 0;
  host.shown = [];
  host.failWrite = null;
  host.failTitle = null;
  host.unreadable.clear();
});
afterAll(() => {
  setHostTransport(null);
  chmodSync(dir, 0o700);
  rmSync(dir, { recursive: true, force: true });
});

describe('helpers', () => {
  it.each([
    ['---\ntitle: x\n---', '---'],
    ['\n\n  ## Intro  \nbody', 'Intro'],
    ['###\nlater text', ''],
    ['\r\n   \r\nline\r\n', 'line'],
    ['a'.repeat(100), 'a'.repeat(80)],
    ['', ''],
    ['#tag line', 'tag line'],
  ])('fileSummary(%j) is %j', (text, summary) => expect(fileSummary(text)).toBe(summary));

  it.each([
    ['README.MD', true],
    ['b.markdown', true],
    ['c.mdx', false],
    ['d.txt', false],
    ['md', false],
  ])('isMarkdownPath(%j)', (name, yes) => expect(isMarkdownPath(name)).toBe(yes));

  it.each([
    ['C:\\notes', 'C:\\notes\\sub\\a.md', 'sub/a.md'],
    ['/w/', '/w/a.md', 'a.md'],
    ['/w', '/other/b.md', 'b.md'],
    ['/W', '/w/a.md', 'a.md'],
  ])('relativeToRoot(%j, %j)', (root, path, rel) => expect(relativeToRoot(root, path)).toBe(rel));
});

describe('DocumentSession', () => {
  it('titles follow the document, its unsaved mark and the folder', async () => {
    const session = new DocumentSession();
    expect(session.title()).toBe('Untitled.md — Dreva Markdown');
    await session.openDocument(file('a.md', 'saved'));
    expect(session.title()).toBe('a.md — Dreva Markdown');
    session.setText('saved!');
    expect(session.title()).toBe('• a.md — Dreva Markdown');
    session.setText('saved');
    expect(session.title()).toBe('a.md — Dreva Markdown');
    // The editor's document is joined only when its length cannot tell.
    let joins = 0;
    const doc = (text: string) => ({ length: text.length, toString: () => (joins++, text) });
    session.setText(doc('saved, and more'));
    expect([session.title(), joins]).toEqual(['• a.md — Dreva Markdown', 0]);
    session.setText(doc('SAVED'));
    expect([session.title(), joins]).toEqual(['• a.md — Dreva Markdown', 1]);
    expect([session.getText(), session.getText(), joins]).toEqual(['SAVED', 'SAVED', 1]);
    session.setText(doc('saved'));
    expect(session.title()).toBe('a.md — Dreva Markdown');
    const folder = new DocumentSession();
    await folder.openFolder('C:\\notes');
    expect(folder.title()).toBe('notes/ — Dreva Markdown');
    await settled();
    expect(host.titles).toContain('• a.md — Dreva Markdown');
  });

  it('compares an edit that keeps the length line by line, without a joined copy of the document', async () => {
    const session = new DocumentSession();
    const saved = 'one\ntwo 字\n\n😀 three\n';
    await session.openDocument(file('a.md', saved));
    let joins = 0;
    const doc = (text: string) => {
      const lines = Text.of(text.split('\n'));
      return {
        length: lines.length,
        toString: () => (joins++, lines.toString()),
        [Symbol.iterator]: () => lines.iter(),
      };
    };
    const cases: [string, boolean][] = [
      [saved, false],
      ['One\ntwo 字\n\n😀 three\n', true],
      ['one\ntwo 字\n\n😀 threE\n', true],
      ['one\ntwo 字 \n😀 three\n', true],
      ['one\ntwo 字\n\n😀 three\n'.replace('字', '子'), true],
      ['one\ntwo 字\n\n😀 three\n', false],
    ];
    const seen = cases.map(([text]) => {
      session.setText(doc(text));
      return session.isDirty();
    });
    expect(seen).toEqual(cases.map(([, dirty]) => dirty));
    expect(session.title()).toBe('a.md — Dreva Markdown');
    expect(joins).toBe(0);
    expect(session.getText()).toBe(saved);
  });

  it('asks the host for the title only when its text changes, and again after a call that failed', async () => {
    const session = new DocumentSession();
    await session.openDocument(file('typed.md', ''));
    await settled();
    expect(host.titles).toEqual(['typed.md — Dreva Markdown']);
    for (const key of 'twenty keys typed in') session.setText(session.getText() + key);
    session.setText('');
    await settled();
    expect(host.titles).toEqual([
      'typed.md — Dreva Markdown',
      '• typed.md — Dreva Markdown',
      'typed.md — Dreva Markdown',
    ]);

    host.failTitle = 'the window is gone';
    session.setText('a');
    await settled();
    host.failTitle = null;
    session.setText('ab');
    await settled();
    expect(host.titles.at(-1)).toBe('• typed.md — Dreva Markdown');

    // A refresh of the title that is still being set resolves when the window has it, not before.
    let answer: () => void = () => {};
    setHostTransport((command, args) =>
      command === 'window_set_title'
        ? new Promise((r) => (answer = () => r(null)))
        : host.transport(command, args),
    );
    const other = new DocumentSession();
    void other.refreshTitle();
    let shown = false;
    const again = other.refreshTitle().then(() => (shown = true));
    await settled();
    expect(shown).toBe(false);
    answer();
    await again;
  });

  // [file bytes, the editor's text as it shows it, the bytes after one character typed and a save]
  it.each([
    ['\uFEFFa\r\nb\r\n', 'a\nb\n', '\uFEFFxa\r\nb\r\n'],
    ['a\rb\r', 'a\nb\n', 'xa\rb\r'],
    ['a\nb', 'a\nb', 'xa\nb'],
    ['a\r\nb\nc\r\n', 'a\nb\nc\n', 'xa\r\nb\r\nc\r\n'],
    ['a\u0000b\n', 'a\u0000b\n', 'xa\u0000b\n'],
  ])(
    '%j reads as the editor shows it, is unsaved only once edited, and keeps its BOM and line breaks',
    async (bytes, shown, saved) => {
      const session = new DocumentSession();
      const path = file('breaks.md', bytes);
      await session.openDocument(path);
      expect(session.getText()).toBe(shown);
      session.setText(Text.of(shown.split('\n')));
      expect(session.isDirty()).toBe(false);
      session.setText('x' + shown);
      expect(session.isDirty()).toBe(true);
      await session.save();
      expect(readFileSync(path, 'utf8')).toBe(saved);
      expect(session.isDirty()).toBe(false);
    },
  );

  it('save as keeps the line breaks and leaves the byte-order mark to the file it came from', async () => {
    const session = new DocumentSession();
    await session.openDocument(file('crlf-bom.md', '\uFEFFa\r\nb\r\n'));
    const copy = join(dir, 'crlf-copy.md');
    session.setText('a\nb\nc\n');
    host.answers = [copy];
    await session.saveAs();
    expect(readFileSync(copy, 'utf8')).toBe('a\r\nb\r\nc\r\n');
  });

  it('answering No to the question changes nothing and shows no picker', async () => {
    const session = new DocumentSession();
    const path = file('keep.md', 'keep');
    await session.openDocument(path);
    session.setText('edited');
    host.answers = ['No'];
    for (const op of [
      () => session.newDocument(),
      () => session.openFolder(dir),
      () => session.openDocument(path),
    ]) {
      host.answers = ['No'];
      expect(await op()).toBe(false);
    }
    expect([session.getPath(), session.getText(), session.getFolderRoot()]).toEqual([path, 'edited', null]);
    expect(host.questions).toBe(3);
  });

  it('save as writes a new file; a failed save keeps the old file and the session as they were', async () => {
    const session = new DocumentSession();
    session.setText('new text');
    const target = join(dir, 'new-name.md');
    host.answers = [target];
    expect(await session.save()).toBe(true);
    expect(readFileSync(target, 'utf8')).toBe('new text');
    expect(session.getPath()).toBe(target);

    session.setText('changed');
    host.failWrite = 'could not write: disk full';
    await expect(session.save()).rejects.toBe('could not write: disk full');
    expect(readFileSync(target, 'utf8')).toBe('new text');
    expect(session.isDirty()).toBe(true);
    host.answers = [join(dir, 'other.md')];
    await expect(session.saveAs()).rejects.toBe('could not write: disk full');
    expect(session.getPath()).toBe(target);
  });

  it('a failed read keeps the old document and its unsaved text', async () => {
    const session = new DocumentSession();
    await session.openDocument(file('old.md', 'old'));
    session.setText('unsaved');
    host.answers = ['Yes'];
    await expect(session.openDocument(join(dir, 'missing.md'))).rejects.toMatch(/failed to open the file/);
    expect([session.getText(), session.isDirty()]).toEqual(['unsaved', true]);
  });

  it('the save dialog proposes Untitled.md, inside the open folder when there is one', async () => {
    const session = new DocumentSession();
    await session.openFolder('/w');
    const seen: unknown[] = [];
    setHostTransport(async (command, args) => (seen.push([command, args]), null));
    expect(await session.save()).toBe(false);
    expect(seen).toEqual([
      [
        'dialog_save',
        { options: { defaultPath: '/w/Untitled.md', filters: [{ name: 'Markdown', extensions: ['md'] }] } },
      ],
    ]);
  });

  it('points the base address at the folder, else at the document folder, each segment encoded', async () => {
    const session = new DocumentSession();
    await session.openDocument(file('my notes/a#1.md', 'x'));
    expect(document.querySelector('base')!.getAttribute('href')).toBe(
      `dreva-file://localhost${dir.split('/').map(encodeURIComponent).join('/')}/my%20notes/`,
    );
    await session.newDocument();
    expect(document.querySelector('base')!.hasAttribute('href')).toBe(false);
  });

  it('lists the Markdown files of a real tree in collation order, skipping hidden folders, node_modules and links', async () => {
    const root = join(dir, 'ws');
    file('ws/b.md', 'bee');
    file('ws/A.md', '# Alpha');
    file('ws/sub/c.md', 'c');
    file('ws/Notes.MD', 'n');
    file('ws/x.markdown', 'x');
    file('ws/c.mdx', 'no');
    file('ws/d.txt', 'no');
    file('ws/.git/e.md', 'no');
    file('ws/node_modules/f.md', 'no');
    file('ws/sub/node_modules/g.md', 'no');
    file('ws/Node_Modules/h.md', 'h');
    file('ws/locked.md', 'secret');
    chmodSync(join(root, 'locked.md'), 0o000);
    symlinkSync(root, join(root, 'loop'));
    symlinkSync(join(root, 'b.md'), join(root, 'link.md'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const session = new DocumentSession();
    await session.openFolder(root);
    const { items, unreadable } = await session.listWorkspaceFiles();
    expect(unreadable).toEqual([]);
    expect(items.map((item) => item.title)).toEqual([
      'A.md',
      'b.md',
      'locked.md',
      'Node_Modules/h.md',
      'Notes.MD',
      'sub/c.md',
      'x.markdown',
    ]);
    expect(items[0]).toMatchObject({ id: `${root}/A.md`, summary: 'Alpha' });
    expect(items[0]!.updateTime).not.toBe('');
    // Root can read anything; elsewhere the unreadable file keeps its place with an empty summary.
    expect(items[2]!.summary === '' || items[2]!.summary === 'secret').toBe(true);
    warn.mockRestore();
  });

  it('reads several files at once and keeps each summary with its file in the sorted order', async () => {
    const root = join(dir, 'many');
    const names = Array.from({ length: 20 }, (_, i) => `n${String(i).padStart(2, '0')}.md`);
    for (const name of names) file(`many/${name}`, `# ${name}`);
    let reading = 0;
    let most = 0;
    // The first files answer last.
    setHostTransport(async (command, args) => {
      if (command !== 'fs_read_text_file') return host.transport(command, args);
      most = Math.max(most, ++reading);
      await new Promise((r) => setTimeout(r, 40 - names.indexOf(String(args.path).slice(-7)) * 2));
      reading--;
      return host.transport(command, args);
    });
    const session = new DocumentSession();
    await session.openFolder(root);
    const { items } = await session.listWorkspaceFiles();
    expect(items.map((item) => [item.title, item.summary])).toEqual(names.map((name) => [name, name]));
    expect(most).toBeGreaterThan(1);
  });

  it('a folder that cannot be read fails the whole listing with its message', async () => {
    const session = new DocumentSession();
    await session.openFolder(join(dir, 'no-such-folder'));
    await expect(session.listWorkspaceFiles()).rejects.toMatch(/failed to read the folder/);
    expect(await new DocumentSession().listWorkspaceFiles()).toEqual({ items: [], unreadable: [] });
  });

  it('folders below the workspace that cannot be read are named and left out; the rest is listed', async () => {
    const root = join(dir, 'partly');
    file('partly/top.md', 'top');
    file('partly/open/a.md', 'a');
    file('partly/open/shut/b.md', 'b');
    file('partly/open/shut/deeper/c.md', 'c');
    file('partly/zeta/z.md', 'z');
    file('partly/Private/p.md', 'p');
    host.unreadable = new Set([join(root, 'open/shut'), join(root, 'Private')]);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const session = new DocumentSession();
    await session.openFolder(root);
    const { items, unreadable } = await session.listWorkspaceFiles();
    expect(items.map((item) => item.title)).toEqual(['open/a.md', 'top.md', 'zeta/z.md']);
    expect(unreadable).toEqual(['open/shut', 'Private']);
    expect(warn).toHaveBeenCalledWith(
      '[dreva-desktop] skip folder',
      join(root, 'Private'),
      expect.stringMatching(/Permission denied/),
    );
    warn.mockRestore();
  });

  describe('a save never replaces what it did not read', () => {
    const messages = () => host.shown.filter((m) => m.buttons !== 'YesNo').map((m) => m.message);
    const questions = () => host.shown.filter((m) => m.buttons === 'YesNo').map((m) => m.message);

    it.each([
      // [what happens to the file meanwhile, answers, what is on disk after, text after, unsaved after]
      ['another program writes it', ['Yes'], 'mine', 'mine', false],
      ['another program writes it', ['No', 'No'], 'theirs', 'mine', true],
      ['another program writes it', ['No', 'Yes'], 'theirs', 'theirs', false],
      ['it is deleted', ['No'], null, 'mine', true],
      ['it is deleted', ['Yes'], 'mine', 'mine', false],
    ] as const)('%s; answers %j', async (change, answers, disk, text, dirty) => {
      const session = new DocumentSession();
      const path = file('conflict.md', 'original');
      await session.openDocument(path);
      if (change === 'it is deleted') rmSync(path);
      else writeFileSync(path, 'theirs');
      session.setText('mine');
      host.answers = [...answers];
      await session.save();
      expect(host.questions).toBe(answers.length);
      expect(questions()[0]).toContain(path);
      expect(disk === null ? statSync(path, { throwIfNoEntry: false }) : readFileSync(path, 'utf8')).toBe(
        disk ?? undefined,
      );
      expect([session.getText(), session.isDirty()]).toEqual([text, dirty]);
    });

    it('the same bytes with a new time, or its own earlier save, ask nothing', async () => {
      const session = new DocumentSession();
      const path = file('touched.md', 'same');
      await session.openDocument(path);
      writeFileSync(path, 'same');
      session.setText('first');
      await session.save();
      session.setText('second');
      await session.save();
      expect([readFileSync(path, 'utf8'), host.questions]).toEqual(['second', 0]);
    });

    it.each([
      ['Latin-1', new Uint8Array([0x63, 0x61, 0x66, 0xe9, 0x0a]), false],
      ['UTF-16 with its byte-order mark', new Uint8Array([0xff, 0xfe, 0x68, 0x00, 0x69, 0x00]), true],
      ['binary', new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x00, 0x00, 0x1a, 0xff]), true],
    ])(
      '%s opens with a notice naming the file, and its bytes stay unless the user agrees',
      async (_, bytes, binary) => {
        const session = new DocumentSession();
        const path = file('odd.md', bytes);
        await session.openDocument(path);
        await settled();
        expect(messages()).toHaveLength(1);
        expect(messages()[0]).toContain(path);
        expect(session.isReadOnly()).toBe(binary);
        session.setText(session.getText() + 'more');
        host.answers = ['No'];
        if (binary) await expect(session.save()).rejects.toThrow(path);
        else expect(await session.save()).toBe(false);
        expect(new Uint8Array(readFileSync(path))).toEqual(bytes);
        if (binary) return;
        host.answers = ['Yes'];
        expect(await session.save()).toBe(true);
        expect(readFileSync(path, 'utf8')).toBe('caf\uFFFD\nmore');
      },
    );

    it('a restored session is unsaved only when its text differs, and keeps the line breaks kept with it', async () => {
      const first = new DocumentSession();
      const path = file('restored-crlf.md', 'a\r\nb\r\n');
      await first.openDocument(path);
      const again = new DocumentSession();
      await again.restore(first.state(), 'a\nb\n');
      expect(again.isDirty()).toBe(false);
      again.setText('a\nb\nc\n');
      await again.save();
      expect(readFileSync(path, 'utf8')).toBe('a\r\nb\r\nc\r\n');
      // What an earlier version kept has no line break: line feeds.
      const { eol: _, ...older } = again.state();
      const old = new DocumentSession();
      await old.restore(older, 'a\nb\nc\nd\n');
      await old.save();
      expect(readFileSync(path, 'utf8')).toBe('a\nb\nc\nd\n');
    });

    it('a restored session still asks about a change made before it was restored', async () => {
      const first = new DocumentSession();
      const path = file('restored.md', 'original');
      await first.openDocument(path);
      writeFileSync(path, 'theirs');
      const again = new DocumentSession();
      await again.restore(first.state(), 'mine');
      expect(again.isDirty()).toBe(true);
      host.answers = ['No', 'No'];
      expect(await again.save()).toBe(false);
      expect(readFileSync(path, 'utf8')).toBe('theirs');
    });
  });

  it.each([
    ['<img src=x onerror=alert(1)>.md', '<img src=x onerror=alert(1)>.md — Dreva Markdown'],
    ['line\nbreak\r\n\ttab.md', 'line break tab.md — Dreva Markdown'],
  ])('shows the file name %j in the title on one line, as text', async (name, title) => {
    const session = new DocumentSession();
    await session.openDocument(file(name, 'x'));
    expect(session.title()).toBe(title);
  });
});
