import { describe, expect, it } from 'vitest';
import { defaultShortcuts, resolveShortcuts, shortcutToAccelerator } from './shortcuts';

describe('resolveShortcuts', () => {
  it.each([
    ['false', false as const, {}],
    ['absent', undefined, defaultShortcuts],
    ['null', null, defaultShortcuts],
    ['an empty record', {}, defaultShortcuts],
  ])('%s', (_name, overrides, expected) => {
    expect(resolveShortcuts(overrides)).toEqual(expected);
  });

  it('removes entries mapped to null or "", replaces in place, appends new ids', () => {
    const table = resolveShortcuts({ bold: 'Mod-Shift-b', italic: null, code: '', custom: 'Alt-x' });
    const ids = Object.keys(table);
    expect(ids).toHaveLength(18);
    expect(ids[0]).toBe('bold');
    expect(table.bold).toBe('Mod-Shift-b');
    expect(ids.at(-1)).toBe('custom');
    expect(ids).not.toContain('italic');
    expect(defaultShortcuts.italic).toBe('Mod-i');
  });
});

describe('shortcutToAccelerator', () => {
  it.each([
    ['Shift-Mod-x', 'CmdOrCtrl+Shift+X'],
    ['Alt-Shift-Meta-p', 'Cmd+Alt+Shift+P'],
    ['Shift-Mod-`', 'CmdOrCtrl+Shift+`'],
    ['Shift-Mod-[', 'CmdOrCtrl+Shift+['],
    ['Mod-1', 'CmdOrCtrl+1'],
    ['Ctrl-Enter', 'Ctrl+Enter'],
    ['Shift-Shift-a', 'Shift+Shift+A'],
    ['', ''],
    ['---', '---'],
  ])('%j gives %j', (key, expected) => expect(shortcutToAccelerator(key)).toBe(expected));

  it.each([
    ['Super-x', 'Unknown modifier in shortcut: Super (Super-x)'],
    ['mod-b', 'Unknown modifier in shortcut: mod (mod-b)'],
    ['constructor-b', 'Unknown modifier in shortcut: constructor (constructor-b)'],
  ])('%j throws', (key, message) => expect(() => shortcutToAccelerator(key)).toThrow(message));

  it('converts every default key', () => {
    expect(Object.values(defaultShortcuts).map(shortcutToAccelerator)).toEqual([
      'CmdOrCtrl+B',
      'CmdOrCtrl+I',
      'CmdOrCtrl+Shift+X',
      'CmdOrCtrl+Shift+`',
      'CmdOrCtrl+1',
      'CmdOrCtrl+2',
      'CmdOrCtrl+3',
      'CmdOrCtrl+4',
      'CmdOrCtrl+5',
      'CmdOrCtrl+6',
      'CmdOrCtrl+Shift+Q',
      'CmdOrCtrl+Shift+]',
      'CmdOrCtrl+Shift+[',
      'CmdOrCtrl+Shift+C',
      'CmdOrCtrl+K',
      'CmdOrCtrl+Shift+I',
      'CmdOrCtrl+T',
      'CmdOrCtrl+Shift+M',
      'CmdOrCtrl+Shift+K',
    ]);
  });
});
