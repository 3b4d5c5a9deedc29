// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MemoryStorage } from '../core/memory-storage';
import { EditorShell, type EditorShellOptions } from './editor-shell';

function mount(): HTMLElement {
  const el = document.createElement('div');
  document.body.append(el);
  return el;
}

const shells: EditorShell[] = [];
function build(el: HTMLElement, options: EditorShellOptions = {}): EditorShell {
  const shell = new EditorShell(el, { storage: new MemoryStorage(), ...options });
  shells.push(shell);
  return shell;
}

describe('EditorShell', () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  afterEach(() => {
    for (const shell of shells.splice(0)) shell.destroy();
  });

  it('builds the element tree in order and emits its start events after construction', async () => {
    const el = mount();
    const shell = build(el);
    const events: string[] = [];
    for (const name of ['dreva:layout', 'dreva:sidebar', 'editor:ready'] as const) {
      shell.eventBus.on(name, () => events.push(name));
    }
    const classes = (node: Element) => [...node.children].map((c) => c.className.split(' ')[0]);
    expect(classes(el)).toEqual(['dreva']);
    expect(classes(shell.drevaEl).slice(0, 3)).toEqual([
      'dreva-toolbar',
      'dreva-body',
      'dreva-statusbar-wrap',
    ]);
    expect(classes(shell.frame.bodyEl)).toEqual([
      'dreva-sidebar-mask',
      'dreva-sidebar',
      'dreva-sidebar-resizer',
      'dreva-editor',
      'dreva-divider',
      'dreva-preview',
    ]);
    expect(classes(shell.frame.previewEl)).toEqual(['dreva-render']);
    expect(el.classList.contains('dreva-theme-default')).toBe(true);
    await Promise.resolve();
    expect(events).toEqual(['dreva:layout', 'dreva:sidebar', 'editor:ready']);
    expect(shell.isSidebarVisible()).toBe(true);
    expect(shell.frame.sidebarMaskEl.classList.contains('is-active')).toBe(true);
  });

  it('without status bar and toolbar keeps the toolbar row empty and still follows layout events', async () => {
    const shell = build(mount(), { statusbar: false, toolbar: false, sidebar: false });
    expect(shell.frame.statusbarEl).toBeNull();
    expect(shell.drevaEl.querySelector('.dreva-statusbar-wrap')).toBeNull();
    expect(shell.frame.toolbarEl.children).toHaveLength(0);
    await Promise.resolve();
    expect(shell.isSidebarVisible()).toBe(false);
    shell.eventBus.emit('dreva:layout', { mode: 'preview' });
    expect(shell.getLayout()).toBe('preview');
    shell.eventBus.emit('dreva:sidebar', { show: true });
    expect(shell.isSidebarVisible()).toBe(true);
    shell.frame.sidebarMaskEl.click();
    expect(shell.isSidebarVisible()).toBe(false);
    expect(shell.frame.sidebarResizerEl.style.display).toBe('none');
  });

  it('destroyed in the task that built it emits no ready event, and destroy runs once', async () => {
    const el = mount();
    const shell = build(el);
    const events: string[] = [];
    shell.eventBus.on('editor:ready', () => events.push('ready'));
    shell.eventBus.on('editor:destroy', () => events.push('destroy'));
    shell.destroy();
    shell.destroy();
    await Promise.resolve();
    expect(events).toEqual(['destroy']);
    expect(el.children).toHaveLength(0);
  });

  it('a second shell in the same mount leaves one root with the new theme', () => {
    const el = mount();
    build(el, { themeId: 'github' }).destroy();
    build(el, { themeId: 'vue', appearance: 'dark' });
    expect(el.querySelectorAll(':scope > .dreva')).toHaveLength(1);
    expect(el.classList.contains('dreva-theme-vue')).toBe(true);
    expect(el.classList.contains('dreva-theme-github')).toBe(false);
    expect(el.classList.contains('dreva-dark')).toBe(true);
  });

  it('runs commands on its editor and the theme commands on its theme', () => {
    const shell = build(mount());
    shell.editor.getView().focus = () => {};
    expect(shell.runCommand('nope')).toBe(false);
    expect(shell.runCommand('theme-notion')).toBe(true);
    expect(shell.theme.getTheme().id).toBe('notion');
    expect(shell.runCommand('insertText', 'abc')).toBe(true);
    expect(shell.getMarkdown()).toBe('abc');
  });
});

describe('dialogs that list the labels of the document', () => {
  afterEach(() => {
    for (const shell of shells.splice(0)) shell.destroy();
  });

  it.each([
    ['footnoteRef', 'x[^fresh]\n\n[^fresh]: typed just now\n', 'footnotes', 'fresh'],
    ['linkReference', '\n[fresh]: https://fresh.example\n', 'linkRefs', 'fresh'],
    ['linkRefDef', '\n[fresh]: https://fresh.example\n', 'linkRefs', 'fresh'],
  ])('%s lists a label typed a moment before it opens', async (command, typed, key, id) => {
    const shell = build(mount());
    shell.setMarkdown('start\n');
    await vi.waitFor(() => expect(shell.frame.previewEl.textContent).toContain('start'));
    const view = shell.editor.getView();
    view.dispatch({ changes: { from: view.state.doc.length, insert: typed } });
    const requests: Record<string, unknown>[] = [];
    shell.eventBus.on('editor:dialog:open', (request) => requests.push(request.props ?? {}));
    void shell.runCommand(command);
    await vi.waitFor(() => expect(requests).toHaveLength(1));
    expect((requests[0]![key] as { id: string }[]).map((entry) => entry.id)).toEqual([id]);
  });
});
