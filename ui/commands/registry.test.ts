import { describe, expect, it } from 'vitest';
import { builtinThemes } from '../styles/themes';
import { aiCommandIds, THEME_COMMAND_PREFIX, toolbarButtonIds } from '../workbench/toolbar-schema';
import { commandRegistry, dialogRenderers } from './registry';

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
      (id) => !ownIds.includes(id) && !themeIds.includes(id),
    );
    expect([...editingIds].sort()).toEqual(editingMenuIds.filter((id) => !notYetBuilt.includes(id)).sort());
    for (const id of notYetBuilt) expect(commandRegistry.has(id)).toBe(false);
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
