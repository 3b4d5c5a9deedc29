// @vitest-environment happy-dom
import { undo } from '@codemirror/commands';
import { Transaction } from '@codemirror/state';
import { describe, expect, it, vi } from 'vitest';
import { aiRunner } from '../ai/ai-edit-state';
import { SETTINGS_FILE } from '../settings/settings-file';
import type { MenuItemSpec } from '../host/commands';
import { setHostTransport } from '../host/invoke';
import { toolbarButtonIds } from '../workbench/toolbar-schema';
import { mapToolbarToMenuItems, menuAccelerators } from './app-menu';
import { DesktopApp } from './desktop-app';
import { useAppPage } from './testing/app-page';

const env = useAppPage();

async function started(settings: Record<string, unknown> = {}): Promise<DesktopApp> {
  env.host.seedSettings(SETTINGS_FILE, settings);
  env.app = new DesktopApp();
  await env.app.start();
  return env.app;
}

const settled = () => new Promise((r) => setTimeout(r, 0));
const lastTitle = () =>
  env.host.calls
    .filter((c) => c.command === 'window_set_title')
    .map((c) => c.args.value)
    .at(-1);

function actions(items: readonly MenuItemSpec[], path: string[] = []): string[] {
  return items.flatMap((item) =>
    'items' in item
      ? actions(item.items, [...path, item.text])
      : 'action' in item
        ? [[...path, item.text].join(' > ')]
        : [],
  );
}

describe('DesktopApp start', () => {
  it('opens the first Markdown file of the command line in the one editor it builds', async () => {
    env.host.seedFile('/docs/notes.md', '# Notes\n\ntext');
    env.host.startupFiles = ['/docs/readme.txt', '/docs/notes.md', '/docs/other.md'];
    const a = await started();
    expect(a.editor!.getMarkdown()).toBe('# Notes\n\ntext');
    expect(document.querySelectorAll('#dreva-root > .dreva')).toHaveLength(1);
    expect(lastTitle()).toBe('notes.md — Dreva Markdown');
  });

  it.each([
    ['no Markdown file', () => (env.host.startupFiles = ['/a.txt'])],
    ['a rejected start-up list', () => env.host.failOn('get_startup_files', 'no')],
    ['an unreadable start-up file', () => (env.host.startupFiles = ['/missing.md'])],
  ])('with %s starts an empty untitled document', async (_name, arrange) => {
    arrange();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const a = await started();
    expect(a.editor!.getMarkdown()).toBe('');
    expect(lastTitle()).toBe('Untitled.md — Dreva Markdown');
  });

  it('hands the shell it builds to onEditorCreated in time for its first render', async () => {
    env.host.seedFile('/docs/notes.md', '# Notes');
    env.host.startupFiles = ['/docs/notes.md'];
    env.host.seedSettings(SETTINGS_FILE, {});
    env.app = new DesktopApp();
    const seen: { shell: unknown; rendered: boolean }[] = [];
    env.app.onEditorCreated = (shell) => {
      const entry = { shell, rendered: false };
      seen.push(entry);
      shell.eventBus.once('preview:rendered', () => (entry.rendered = true));
    };
    await env.app.start();
    await vi.waitFor(() => expect(seen[0]?.rendered).toBe(true));
    expect(seen.map((entry) => entry.shell)).toEqual([env.app.editor]);
  });

  it('builds the shell from the settings and marks the title while the text is unsaved', async () => {
    const a = await started({ 'ui.theme': 'github', 'ui.layout': 'preview', 'ui.statusbar': false });
    expect(a.editor!.getLayout()).toBe('preview');
    expect(document.getElementById('dreva-root')!.classList.contains('dreva-theme-github')).toBe(true);
    expect(a.editor!.frame.statusbar).toBeNull();
    a.editor!.setMarkdown('typed');
    await settled();
    expect(lastTitle()).toBe('• Untitled.md — Dreva Markdown');
  });
});

describe('the AI key', () => {
  const ai = { 'ai.enabled': true, 'ai.endpoint': 'https://ai.example/v1/chat/completions', 'ai.model': 'm' };

  // The credential reads wait for `answer`, as a locked keyring's do; HTTP requests are recorded and
  // refused, so a request shows how far it came.
  function keyring() {
    const asked: string[] = [];
    const headers: [string, string][][] = [];
    let answer: (read: () => string | null) => void = () => {};
    const read = new Promise<() => string | null>((resolve) => (answer = resolve));
    const transport = env.host.transport;
    setHostTransport(async (command, args) => {
      asked.push(command);
      if (command === 'credential_read') return (await read)();
      if (command === 'http_fetch') {
        headers.push(args.headers as [string, string][]);
        throw 'offline';
      }
      return transport(command, args);
    });
    return { asked, headers, answer };
  }

  // The runner the shell's editor hands its AI commands.
  const request = () =>
    env.app!.editor!.editor.getView().state.facet(aiRunner)!(
      'polish',
      'text',
      undefined,
      () => {},
      new AbortController().signal,
    ).catch((error: unknown) => String(error));
  const messages = () => env.host.dialogs.flatMap((d) => (d.kind === 'message' ? [d.options.message] : []));

  it.each([
    ['the keyring gives it', () => 'sk-vault', {}, ['Authorization', 'Bearer sk-vault']],
    [
      'the keyring cannot be read',
      () => {
        throw 'credential store could not read the ai.apiKey entry: the keyring that holds it stayed locked';
      },
      {},
      null,
    ],
    [
      'the keyring cannot be read but the settings file holds an old copy',
      () => {
        throw 'locked';
      },
      { 'ai.apiKey': 'sk-file' },
      ['Authorization', 'Bearer sk-file'],
    ],
  ])('start-up never reads it; the first request does, when %s', async (_case, read, file, header) => {
    const held = keyring();
    await started({ ...ai, ...file });
    expect(env.app!.editor).not.toBeNull();
    expect(held.asked).not.toContain('credential_read');
    const answered = request();
    await vi.waitFor(() => expect(held.asked).toContain('credential_read'));
    held.answer(() => read());
    const failure = await answered;
    if (header) {
      expect(held.headers[0]).toContainEqual(header);
      expect(messages()).toEqual(['AI 请求失败: 网络连接失败: offline']);
    } else {
      expect(held.headers).toEqual([]);
      expect(failure).toContain('无法从系统钥匙环读取 API Key');
      expect(messages()).toEqual([
        'AI 请求失败: 无法从系统钥匙环读取 API Key：credential store could not read the ai.apiKey entry: the keyring that holds it stayed locked',
      ]);
    }
  });
});

describe('DesktopApp start and the native menu', () => {
  it.each([
    ['an empty document', [], ''],
    ['a file from the command line', ['/docs/notes.md'], '# Notes'],
  ])(
    'builds the editor on %s while the env.host still installs the menu, and ends its start once the menu is in',
    async (_case, files, text) => {
      env.host.seedFile('/docs/notes.md', '# Notes');
      env.host.startupFiles = files;
      let release = () => {};
      const held = new Promise<void>((resolve) => (release = resolve));
      const answer = env.host.transport;
      setHostTransport(async (command, args) => {
        if (command === 'menu_set_as_app_menu') await held;
        return answer(command, args);
      });
      env.app = new DesktopApp();
      let done = false;
      const starting = env.app.start().then(() => (done = true));
      // The menu never comes until released: a start that waited for it would leave no editor.
      await vi.waitFor(() => expect(env.app!.editor).not.toBeNull(), { timeout: 10_000 });
      expect(env.app.editor!.getMarkdown()).toBe(text);
      await settled();
      expect(done).toBe(false);
      release();
      await starting;
    },
  );
});

describe('DesktopApp window events', () => {
  it('a close request with unsaved text asks; No keeps the window, Yes destroys it', async () => {
    await started();
    env.app!.editor!.setMarkdown('unsaved');
    await settled();
    env.host.dialogAnswers.push({ kind: 'message', answer: 'No' });
    env.host.emit('window-close-requested', null);
    await vi.waitFor(() => expect(env.host.dialogs).toHaveLength(1));
    await settled();
    expect(env.host.commandNames()).not.toContain('window_destroy');
    env.host.dialogAnswers.push({ kind: 'message', answer: 'Yes' });
    env.host.emit('window-close-requested', null);
    await vi.waitFor(() => expect(env.host.commandNames()).toContain('window_destroy'));
  });

  it('Ctrl+S saves once and Ctrl+Shift+S saves under a new name', async () => {
    env.host.seedFile('/d/a.md', 'a');
    env.host.startupFiles = ['/d/a.md'];
    await started();
    env.app!.editor!.setMarkdown('a!');
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true }));
    await vi.waitFor(() => expect(env.host.fileText('/d/a.md')).toBe('a!'));
    env.host.dialogAnswers.push({ kind: 'save', answer: '/d/b.md' });
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'S', metaKey: true, shiftKey: true }));
    await vi.waitFor(() => expect(env.host.fileText('/d/b.md')).toBe('a!'));
    await vi.waitFor(() => expect(lastTitle()).toBe('b.md — Dreva Markdown'));
  });

  it('a dropped folder rebuilds the editor with its files; a dropped Markdown file opens', async () => {
    env.host.seedFile('/w/one.md', 'one');
    env.host.seedFile('/w/sub/two.md', 'two');
    await started();
    const first = env.app!.editor;
    env.host.emit('window-drag-drop', { paths: ['/w', '/ignored.md'], position: { x: 1, y: 1 } });
    await vi.waitFor(() => expect(env.app!.editor).not.toBe(first));
    expect(env.app!.session.getFolderRoot()).toBe('/w');
    await vi.waitFor(() =>
      expect(document.querySelectorAll('.dreva-sidebar-file-item, [data-file-id]').length).toBeGreaterThan(0),
    );
    env.host.emit('window-drag-drop', { paths: ['/w/sub/two.md'], position: { x: 1, y: 1 } });
    await vi.waitFor(() => expect(env.app!.editor!.getMarkdown()).toBe('two'));
  });

  it('a dropped image file is ignored, also with uploads on', async () => {
    env.host.seedFile('/p/shot.png', 'PNG');
    await started({ 'upload.mode': 'local', 'upload.directory': 'assets' });
    env.app!.editor!.setMarkdown('text');
    env.host.emit('window-drag-drop', { paths: ['/p/shot.png'], position: { x: 1, y: 1 } });
    await vi.waitFor(() => expect(env.host.calls.some((c) => c.command === 'fs_stat')).toBe(true));
    await settled();
    expect(env.host.calls.filter((c) => c.command.startsWith('fs_')).map((c) => c.command)).toEqual([
      'fs_stat',
    ]);
    expect(env.app!.editor!.getMarkdown()).toBe('text');
  });
});

describe('the keyboard after the document changes', () => {
  const editorHasFocus = () => document.activeElement === env.app!.editor!.editor.getView().contentDOM;
  // Each action starts with the focus nowhere, as after a native dialog or a click on the sidebar.
  it.each<[string, (a: DesktopApp) => Promise<unknown>]>([
    ['a new document', (a) => a.handleNew()],
    [
      'a file opened through the open dialog',
      (a) => {
        env.host.dialogAnswers.push({ kind: 'open', answer: '/d/b.md' });
        return a.handleOpen();
      },
    ],
    [
      'a dropped folder',
      async (a) => {
        const first = a.editor;
        env.host.emit('window-drag-drop', { paths: ['/d'], position: { x: 1, y: 1 } });
        await vi.waitFor(() => expect(a.editor).not.toBe(first));
      },
    ],
    [
      'the settings saved',
      async (a) => {
        const first = a.editor;
        a.settings.open();
        document.querySelector<HTMLElement>('[data-action="save"]')!.click();
        await vi.waitFor(() => expect(a.editor).not.toBe(first));
      },
    ],
  ])('the editor has the keyboard after %s', async (_name, act) => {
    env.host.seedFile('/d/a.md', 'a');
    env.host.seedFile('/d/b.md', 'b');
    env.host.startupFiles = ['/d/a.md'];
    const a = await started();
    expect(editorHasFocus()).toBe(true);
    (document.activeElement as HTMLElement).blur();
    await act(a);
    expect(editorHasFocus()).toBe(true);
  });

  it('closing the settings dialog gives the keyboard back to the editor', async () => {
    const a = await started();
    a.settings.open();
    expect(editorHasFocus()).toBe(false);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(editorHasFocus()).toBe(true);
  });
});

describe('undo after the document changes', () => {
  const undoAll = (a: DesktopApp) => {
    const view = a.editor!.editor.getView();
    while (undo(view));
  };
  // After a typed edit to a.md, each action shows b.md; an undo there must not bring a.md's text
  // into it, or the next save writes a.md's text over b.md.
  it.each<[string, string, (a: DesktopApp) => Promise<unknown>]>([
    ['a new document', '', (a) => a.handleNew()],
    [
      'a file opened through the open dialog',
      'b',
      (a) => {
        env.host.dialogAnswers.push({ kind: 'open', answer: '/d/b.md' });
        return a.handleOpen();
      },
    ],
    [
      'a dropped file',
      'b',
      async (a) => {
        env.host.emit('window-drag-drop', { paths: ['/d/b.md'], position: { x: 1, y: 1 } });
        await vi.waitFor(() => expect(a.session.getPath()).toBe('/d/b.md'));
      },
    ],
    ['a file clicked in the sidebar', 'b', (a) => a.handleSidebarFileClick('/d/b.md')],
  ])('brings nothing of the previous document into %s', async (_name, shown, act) => {
    env.host.seedFile('/d/a.md', 'a');
    env.host.seedFile('/d/b.md', 'b');
    env.host.startupFiles = ['/d/a.md'];
    const a = await started();
    const view = a.editor!.editor.getView();
    view.dispatch({ changes: { from: 1, insert: ' typed' }, userEvent: 'input.type' });
    await a.handleSave();
    await act(a);
    expect(a.editor!.getMarkdown()).toBe(shown);
    undoAll(a);
    expect(a.editor!.getMarkdown()).toBe(shown);
    expect(a.session.isDirty()).toBe(false);
  });

  it('keeps what the user had when a save took the file from disk instead', async () => {
    env.host.seedFile('/d/a.md', 'a');
    env.host.startupFiles = ['/d/a.md'];
    const a = await started();
    // Typed a while before the save, as a user does: not one undo step with the reload.
    const typedAt = Transaction.time.of(Date.now() - 5000);
    a.editor!.editor.getView().dispatch({ changes: { from: 1, insert: ' mine' }, annotations: typedAt });
    env.host.seedFile('/d/a.md', 'theirs');
    // Overwrite? No. Take theirs? Yes.
    env.host.dialogAnswers.push({ kind: 'message', answer: 'No' }, { kind: 'message', answer: 'Yes' });
    await a.handleSave();
    expect(a.editor!.getMarkdown()).toBe('theirs');
    expect(undo(a.editor!.editor.getView())).toBe(true);
    expect(a.editor!.getMarkdown()).toBe('a mine');
  });
});

describe('the settings dialog', () => {
  it('shows the theme on screen after one was picked from the menu, and takes the keyboard', async () => {
    const a = await started({ 'ui.theme': 'default' });
    a.editor!.editor.getView().focus = () => {};
    env.host.activateMenuItem('主题', 'GitHub');
    await vi.waitFor(() => expect(a.editor!.theme.getTheme().id).toBe('github'));
    a.settings.open();
    const select = document.querySelector<HTMLSelectElement>('[data-key="ui.theme"]')!;
    expect(select.value).toBe('github');
    expect(a.config.getItem('ui.theme')).toBe('default');
    expect(document.querySelector('.dreva-settings-pages')!.contains(document.activeElement)).toBe(true);
  });
});

describe('the native menu', () => {
  it('holds the four fixed menus and every schema command, with the editor keys as accelerators', async () => {
    await started();
    const items = env.host.menus.get(env.host.installedMenu!)!;
    expect(items.slice(0, 4).map((m) => ('text' in m ? m.text : ''))).toEqual([
      'Dreva Markdown',
      '文件',
      '编辑',
      '视图',
    ]);
    expect(items.slice(4).map((m) => ('text' in m ? m.text : ''))).toEqual([
      '格式',
      '结构',
      '插入',
      '组件',
      'AI',
      '主题',
    ]);
    expect(actions(items.slice(4))).toHaveLength(toolbarButtonIds().length);
    const bold = (items[4] as { items: MenuItemSpec[] }).items.find((m) => 'text' in m && m.text === '加粗');
    expect(bold).toMatchObject({ accelerator: 'CmdOrCtrl+B' });
  });

  it('an entry reaches the editor shell that is current when it is activated', async () => {
    const a = await started();
    a.settings.open();
    document.querySelector<HTMLElement>('[data-action="save"]')!.click();
    await vi.waitFor(() =>
      expect(env.host.commandNames().filter((c) => c === 'menu_set_as_app_menu')).toHaveLength(2),
    );
    a.editor!.editor.getView().focus = () => {};
    env.host.activateMenuItem('格式', '加粗');
    await vi.waitFor(() => expect(a.editor!.getMarkdown()).toBe('**文本**'));
  });

  it('gives no schema entry an accelerator when shortcuts are off', () => {
    const none = mapToolbarToMenuItems(
      [{ id: 'bold', label: '加粗' }],
      () => null as never,
      menuAccelerators(false),
    );
    expect(none).toEqual([{ text: '加粗', action: null }]);
    const empty = mapToolbarToMenuItems(
      [{ id: 'm', type: 'menu', label: 'M', children: [] }],
      () => null as never,
      {},
    );
    expect(empty).toEqual([]);
  });
});
