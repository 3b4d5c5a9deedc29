// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../host/fake-host';
import { setHostTransport } from '../host/invoke';
import { SETTINGS_FILE } from '../settings/settings-file';
import type { DesktopApp } from './desktop-app';
import * as desktopPage from './desktop-page';
import { type DesktopPage, startPage } from './page-start';

let host: FakeHost;
let app: DesktopApp | null = null;
const addListener = window.addEventListener.bind(window);
const windowListeners: [string, EventListenerOrEventListenerObject][] = [];

beforeEach(() => {
  // The application's window listeners are taken away after each test.
  window.addEventListener = ((type: string, listener: EventListenerOrEventListenerObject) => {
    windowListeners.push([type, listener]);
    addListener(type, listener);
  }) as typeof window.addEventListener;
  host = new FakeHost();
  setHostTransport(host.transport);
  document.body.innerHTML = '<div id="dreva-root"></div>';
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
  // A focused editor in happy-dom hears its own selection change in the middle of an update.
  vi.spyOn(HTMLElement.prototype, 'focus').mockImplementation(() => {});
});
afterEach(() => {
  for (const [type, listener] of windowListeners.splice(0)) window.removeEventListener(type, listener);
  window.addEventListener = addListener;
  app?.editor?.destroy();
  app = null;
  setHostTransport(null);
  vi.restoreAllMocks();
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
      createDesktopApp: (...args) => (app = desktopPage.createDesktopApp(...args)),
    };
  };
  const started = startPage(root(), load);
  return { started, release, asked: () => asked };
}

describe('the page start', () => {
  it('paints the frame and puts the menu up before the application is in, which then fills that frame', async () => {
    host.seedSettings(SETTINGS_FILE, { 'ui.theme': 'github', 'ui.layout': 'preview', 'ui.sidebar': false });
    host.seedFile('/docs/notes.md', '# Notes\n\ntext');
    host.startupFiles = ['/docs/notes.md'];
    const page = startHeld();
    await vi.waitFor(() => expect(page.asked()).toBe(true));
    const frame = root().querySelector('.dreva')!;
    expect(root().classList.contains('dreva-theme-github')).toBe(true);
    expect(frame.querySelector('.dreva-body')!.classList.contains('dreva-body--preview')).toBe(true);
    expect(frame.querySelector<HTMLElement>('.dreva-sidebar')!.style.display).toBe('none');
    expect(frame.querySelector('.dreva-statusbar')).not.toBeNull();
    expect(frame.querySelector('.cm-editor')).toBeNull();
    await vi.waitFor(() => expect(host.installedMenu).not.toBeNull());
    // The start-up file is read while the application's code loads.
    await vi.waitFor(() => expect(host.commandNames()).toContain('fs_read_text_file'));
    page.release();
    await page.started;
    expect(root().dataset.state).toBe('loaded');
    expect(root().querySelectorAll(':scope > .dreva')).toHaveLength(1);
    expect(app!.editor!.drevaEl).toBe(frame);
    expect(app!.editor!.getMarkdown()).toBe('# Notes\n\ntext');
    expect(app!.editor!.getLayout()).toBe('preview');
    expect(app!.editor!.isSidebarVisible()).toBe(false);
    const once = ['store_entries', 'get_startup_files', 'fs_read_text_file', 'menu_set_as_app_menu'];
    expect(once.map((name) => host.commandNames().filter((c) => c === name).length)).toEqual([1, 1, 1, 1]);
  });

  it.each([
    ['文件', '新建', () => expect(app!.editor!.getMarkdown()).toBe('')],
    ['格式', '加粗', () => expect(app!.editor!.getMarkdown()).toBe('**文本**typed')],
  ])(
    'an entry of the menu activated before the application is in (%s > %s) runs once it is',
    async (menu, entry, ran) => {
      host.seedFile('/docs/notes.md', 'typed');
      host.startupFiles = ['/docs/notes.md'];
      const page = startHeld();
      await vi.waitFor(() => expect(host.installedMenu).not.toBeNull());
      host.activateMenuItem(menu, entry);
      page.release();
      await page.started;
      await vi.waitFor(ran);
    },
  );

  it('without its root element fails before it asks for the application', async () => {
    const load = vi.fn();
    await expect(startPage(null, load)).rejects.toThrow('Missing #dreva-root');
    expect(load).not.toHaveBeenCalled();
  });
});
