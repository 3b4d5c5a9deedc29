// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { EventBus } from '../core/event-bus';
import { SourceEditor } from '../editor/source-editor';
import { builtinThemes } from '../styles/themes';
import { aiCommandIds, THEME_COMMAND_PREFIX, toolbarButtonIds } from '../workbench/toolbar-schema';
import { commandTable, featureExtensions } from './features';

const commandRegistry = commandTable.commands;
const dialogRenderers = commandTable.dialogRenderers;

// Commands of the menu that are not built yet; each later command group empties its part of this list.
const notYetBuilt: readonly string[] = [];

const menuIds = toolbarButtonIds();
const themeIds = builtinThemes.map((id) => THEME_COMMAND_PREFIX + id);
const editingMenuIds = menuIds.filter((id) => !aiCommandIds.includes(id) && !themeIds.includes(id));
const ownIds = ['setTheme', 'insertText'];

describe('command registry', () => {
  it('holds every editing command of the menu that is built, and nothing the menu lacks', () => {
    expect(editingMenuIds).toHaveLength(88);
    const editingIds = [...commandRegistry.keys()].filter(
      (id) => !ownIds.includes(id) && !themeIds.includes(id) && !aiCommandIds.includes(id),
    );
    expect([...editingIds].sort()).toEqual(editingMenuIds.filter((id) => !notYetBuilt.includes(id)).sort());
    for (const id of notYetBuilt) expect(commandRegistry.has(id)).toBe(false);
  });

  it('holds the five AI commands after its own commands and before the themes', () => {
    const ids = [...commandRegistry.keys()];
    expect(commandRegistry.size).toBe(102);
    expect(ids.slice(ids.indexOf('insertText') + 1, ids.indexOf(themeIds[0]!))).toEqual(aiCommandIds);
  });

  it('has the theme commands in the theme order, and the menu the same themes and AI items', () => {
    expect([...commandRegistry.keys()].filter((id) => id.startsWith(THEME_COMMAND_PREFIX))).toEqual(themeIds);
    expect(menuIds.filter((id) => id.startsWith(THEME_COMMAND_PREFIX))).toEqual(themeIds);
    expect(menuIds.filter((id) => id.startsWith('ai-'))).toEqual(aiCommandIds);
  });

  it('finds only its own entries', () => {
    for (const id of ['toString', '__proto__', 'constructor', 'hasOwnProperty']) {
      expect(commandRegistry.get(id)).toBeUndefined();
    }
  });

  it('collects a renderer for every command that owns a dialog', () => {
    const types = new Set([...commandRegistry.values()].flatMap((c) => (c.dialogType ? [c.dialogType] : [])));
    expect(new Set(dialogRenderers.keys())).toEqual(types);
  });
});

describe('the features in the source editor', () => {
  // A paste into the program's editor, without an uploader; the text it leaves.
  function paste(files: File[], data: Record<string, string>): string {
    const mount = document.body.appendChild(document.createElement('div'));
    const editor = new SourceEditor(mount, new EventBus(), { extensions: featureExtensions({}) });
    const event = new Event('paste', { bubbles: true, cancelable: true });
    const getData = (type: string) => data[type] ?? '';
    Object.defineProperty(event, 'clipboardData', { value: { files, getData } });
    editor.view.contentDOM.dispatchEvent(event);
    const text = editor.getMarkdown();
    editor.destroy();
    mount.remove();
    return text;
  }

  const rich = { 'text/html': '<b>bold</b>', 'text/plain': 'bold' };
  it.each<[string, File[], Record<string, string>, string]>([
    [
      'an image beside HTML goes to the uploads, the HTML is not pasted',
      [new File(['x'], 'a.png', { type: 'image/png' })],
      rich,
      '> 提示: 尚未配置上传接口，无法粘贴图片 (a.png)\n',
    ],
    ['HTML with its text becomes Markdown', [], rich, '**bold**'],
    // As WebKitGTK gives a clipboard that holds HTML alone: no text, the markup as the URI list.
    [
      'HTML without text becomes Markdown',
      [],
      { 'text/html': '<b>bold</b>', 'text/uri-list': '<b>bold</b>' },
      '**bold**',
    ],
  ])('%s', (_name, files, data, text) => {
    expect(paste(files, data)).toBe(text);
  });
});
