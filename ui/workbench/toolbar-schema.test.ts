import { describe, expect, it } from 'vitest';
import { builtinThemes } from '../styles/themes';
import {
  aiCommandIds,
  buildThemeItems,
  toolbarButtonIds,
  toolbarSchema,
  walkToolbarItems,
} from './toolbar-schema';

describe('toolbarSchema', () => {
  const all = [...walkToolbarItems(toolbarSchema)];
  const kind = (item: { type?: 'button' | 'menu' | 'separator' }) => item.type ?? 'button';

  it('six top menus, fourteen submenus, nine separators and a hundred buttons with unique ids', () => {
    expect(toolbarSchema.map((item) => item.id)).toEqual([
      'textFormat',
      'structure',
      'insert',
      'components',
      'ai',
      'themeMenu',
    ]);
    expect(toolbarSchema.every((item) => item.type === 'menu')).toBe(true);
    const counts = { menu: 0, separator: 0, button: 0 };
    for (const item of all) counts[kind(item)]++;
    expect(counts).toEqual({ menu: 20, separator: 9, button: 100 });
    expect(new Set(all.map((item) => item.id)).size).toBe(all.length);
  });

  it('no menu is empty, only menus have children and every button is labelled', () => {
    for (const item of all) {
      if (kind(item) === 'menu') expect(item.children?.length, item.id).toBeGreaterThan(0);
      else expect(item.children, item.id).toBeUndefined();
      if (kind(item) === 'button') expect(item.label, item.id).toBeTruthy();
    }
  });

  it('the AI menu holds the AI commands and the theme menu one command per built-in theme', () => {
    const ids = toolbarButtonIds();
    expect(ids.filter((id) => id.startsWith('ai-'))).toEqual(aiCommandIds);
    expect(ids.filter((id) => id.startsWith('theme-'))).toEqual(builtinThemes.map((id) => `theme-${id}`));
    expect(ids.length - aiCommandIds.length - builtinThemes.length).toBe(88);
    expect(toolbarSchema.filter((item) => item.mobileOverflow).map((item) => item.id)).toEqual([
      'components',
      'themeMenu',
    ]);
  });

  it('the front-matter tooltip keeps backslash-n as two characters', () => {
    const frontmatter = all.find((item) => item.id === 'frontmatter')!;
    expect(frontmatter.title).toBe('---\\ntitle: ...\\n---');
    expect(frontmatter.title).not.toContain('\n');
  });
});

describe('buildThemeItems', () => {
  it('labels a known theme from the table and an unknown one with its bare id', () => {
    expect(buildThemeItems(['default', 'custom'])).toEqual([
      { id: 'theme-default', label: '默认', title: '切换为 默认 主题' },
      { id: 'theme-custom', label: 'custom', title: '切换为 custom 主题' },
    ]);
    // An id that names an inherited property is still unknown.
    expect(buildThemeItems(['constructor'])[0]!.label).toBe('constructor');
    expect(buildThemeItems().map((item) => item.label)).toEqual([
      '默认',
      'Claude',
      'GitHub',
      'Sablo',
      'LaTeX',
      'Vue',
      'Notion',
    ]);
  });
});
