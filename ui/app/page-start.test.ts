// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { SETTINGS_FILE } from '../settings/settings-file';
import * as desktopPage from './desktop-page';
import { type DesktopPage, startPage } from './page-start';
import { useAppPage } from './testing/app-page';

const env = useAppPage();
beforeEach(() => {
  vi.spyOn(console, 'info').mockImplementation(() => {});
  // A focused editor in happy-dom hears its own selection change in the middle of an update.
  vi.spyOn(HTMLElement.prototype, 'focus').mockImplementation(() => {});
});

const root = () => document.getElementById('dreva-root')!;

/** Starts the page with the application's code held back until `release` is called. */
function startHeld() {
  let release: () => void = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  let asked = false;
  const load = async (): Promise<DesktopPage> => {
    asked = true;
    await held;
    return {
      createDesktopApp: (...args) => (env.app = desktopPage.createDesktopApp(...args)),
    };
  };
  const started = startPage(root(), load);
  return { started, release, asked: () => asked };
}

describe('the page start', () => {
  it('paints the frame and puts the menu up before the application is in, which then fills that frame', async () => {
    env.host.seedSettings(SETTINGS_FILE, {
      'ui.theme': 'github',
      'ui.layout': 'preview',
      'ui.sidebar': false,
    });
    env.host.seedFile('/docs/notes.md', '# Notes\n\ntext');
    env.host.startupFiles = ['/docs/notes.md'];
    const page = startHeld();
    await vi.waitFor(() => expect(page.asked()).toBe(true));
    const frame = root().querySelector('.dreva')!;
    expect(root().classList.contains('dreva-theme-github')).toBe(true);
    expect(frame.querySelector('.dreva-body')!.classList.contains('dreva-body--preview')).toBe(true);
    expect(frame.querySelector<HTMLElement>('.dreva-sidebar')!.style.display).toBe('none');
    expect(frame.querySelector('.dreva-statusbar')).not.toBeNull();
    expect(frame.querySelector('.cm-editor')).toBeNull();
    await vi.waitFor(() => expect(env.host.installedMenu).not.toBeNull());
    // The start-up file is read while the application's code loads.
    await vi.waitFor(() => expect(env.host.commandNames()).toContain('fs_read_text_file'));
    page.release();
    await page.started;
    expect(root().dataset.state).toBe('loaded');
    expect(root().querySelectorAll(':scope > .dreva')).toHaveLength(1);
    expect(env.app!.editor!.drevaEl).toBe(frame);
    expect(env.app!.editor!.getMarkdown()).toBe('# Notes\n\ntext');
    expect(env.app!.editor!.getLayout()).toBe('preview');
    expect(env.app!.editor!.isSidebarVisible()).toBe(false);
    const once = ['store_entries', 'get_startup_files', 'fs_read_text_file', 'menu_set_as_app_menu'];
    expect(once.map((name) => env.host.commandNames().filter((c) => c === name).length)).toEqual([
      1, 1, 1, 1,
    ]);
  });

  it.each([
    ['文件', '新建', () => expect(env.app!.editor!.getMarkdown()).toBe('')],
    ['格式', '加粗', () => expect(env.app!.editor!.getMarkdown()).toBe('**文本**typed')],
  ])(
    'an entry of the menu activated before the application is in (%s > %s) runs once it is',
    async (menu, entry, ran) => {
      env.host.seedFile('/docs/notes.md', 'typed');
      env.host.startupFiles = ['/docs/notes.md'];
      const page = startHeld();
      await vi.waitFor(() => expect(env.host.installedMenu).not.toBeNull());
      env.host.activateMenuItem(menu, entry);
      page.release();
      await page.started;
      await vi.waitFor(ran);
    },
  );

  it('keeps the keys typed before the editor is in and types them into it, in their order', async () => {
    env.host.seedFile('/docs/notes.md', '# Notes');
    env.host.startupFiles = ['/docs/notes.md'];
    // Typed while the page loaded: the host hands them over once the page listens.
    env.host.heldKeys = ['>', 'Enter'];
    const page = startHeld();
    await vi.waitFor(() => expect(env.host.commandNames()).toContain('window_take_held_keys'));
    const key = (key: string, on: EventTarget = document.body, init: KeyboardEventInit = {}) =>
      on.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
    // Nothing has the focus yet: the keys go to the body.
    const held = ['H', 'i', 'x', 'Backspace', '!', 'Enter', 'é'].map((k) => key(k));
    // A shortcut, a key with no character, and a key a focused field takes are not the editor's.
    key('s', document.body, { ctrlKey: true });
    key('ArrowDown');
    const field = document.body.appendChild(document.createElement('input'));
    key('q', field);
    field.remove();
    await vi.waitFor(() => expect(page.asked()).toBe(true));
    page.release();
    await page.started;
    expect(held.every((taken) => !taken)).toBe(true);
    const view = env.app!.editor!.editor.getView();
    expect(view.state.doc.toString()).toBe('>\nHi!\né# Notes');
    expect(view.state.selection.main.head).toBe('>\nHi!\né'.length);
    // Once the editor is in, keys are its own again.
    expect(key('z')).toBe(true);
  });

  it('without its root element fails before it asks for the application', async () => {
    const load = vi.fn();
    await expect(startPage(null, load)).rejects.toThrow('Missing #dreva-root');
    expect(load).not.toHaveBeenCalled();
  });
});
