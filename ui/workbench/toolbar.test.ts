// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import { toolbarIconName, resolveToolbarIcon } from './toolbar-icons';
import { toolbarSchema, type ToolbarItem } from './toolbar-schema';
import { resolveToolbarItems, Toolbar, type ToolbarOptions } from './toolbar';

afterEach(() => document.body.replaceChildren());

describe('resolveToolbarItems', () => {
  const themeIds = (items: ToolbarItem[]) =>
    items.find((item) => item.id === 'themeMenu')!.children!.map((child) => child.id);

  it.each<[string, string[] | undefined, string[]]>([
    ['the given themes in the schema order', ['github', 'default'], ['theme-default', 'theme-github']],
    ['no theme list keeps all seven', undefined, toolbarSchema.at(-1)!.children!.map((c) => c.id)],
    ['an empty theme list keeps all seven', [], toolbarSchema.at(-1)!.children!.map((c) => c.id)],
  ])('%s', (_name, themes, expected) => {
    expect(themeIds(resolveToolbarItems({}, themes))).toEqual(expected);
    expect(toolbarSchema.at(-1)!.children).toHaveLength(7);
  });

  it('copies menus so that filtering never reaches the schema, and takes given items as they are', () => {
    const items = resolveToolbarItems({}, ['vue']);
    items[0]!.children!.pop();
    expect(toolbarSchema[0]!.children!.at(-1)!.id).toBe('htmlAttr');
    expect(resolveToolbarItems({ items: [] })).toEqual([]);
  });
});

describe('toolbar icons', () => {
  it.each([
    ['textFormat', 'bold'],
    ['heading4', 'heading'],
    ['ai-polish', 'polish'],
    ['ai-custom', 'customPrompt'],
    ['ai-rewrite', 'ai'],
    ['ai', 'ai'],
    ['theme-notion', 'theme'],
    ['theme-mine', 'theme'],
    ['setTheme', 'theme'],
    ['highlightDanger', 'fallback'],
    ['taskDone', 'fallback'],
  ])('%s gets the %s icon', (id, icon) => {
    expect(toolbarIconName(id)).toBe(icon);
  });

  it('an item of its own icon keeps it; built-in icons are 18 px SVGs of one path', () => {
    expect(resolveToolbarIcon({ id: 'bold', icon: '<svg id="own"></svg>' })).toBe('<svg id="own"></svg>');
    const box = document.createElement('div');
    box.innerHTML = resolveToolbarIcon({ id: 'bold' });
    const svg = box.querySelector('svg')!;
    expect(
      ['viewBox', 'width', 'height', 'class', 'aria-hidden'].map((name) => svg.getAttribute(name)),
    ).toEqual(['0 0 24 24', '18', '18', 'dreva-toolbar-icon', 'true']);
    expect(svg.querySelectorAll('path')).toHaveLength(1);
    expect(svg.querySelector('path')!.getAttribute('fill')).toBe('currentColor');
  });
});

describe('Toolbar', () => {
  function setup(options: ToolbarOptions = {}, themes?: string[]) {
    const mount = document.body.appendChild(document.createElement('div'));
    mount.append(document.createElement('span'));
    const bus = new EventBus();
    const commands: string[] = [];
    bus.on('editor:command', (event) => commands.push(event.command));
    const focus = vi.fn();
    const toolbar = new Toolbar(mount, bus, options, themes, focus);
    const q = <T extends Element = HTMLElement>(s: string) => mount.querySelector<T & HTMLElement>(s)!;
    const menu = (id: string) => q(`[data-toolbar-id="${id}"]`);
    const trigger = (id: string) =>
      menu(id).querySelector<HTMLElement>(':scope > .dreva-toolbar-menu-trigger')!;
    const isOpen = (id: string) => menu(id).classList.contains('is-open');
    return { mount, bus, commands, focus, toolbar, q, menu, trigger, isOpen };
  }

  it('draws the schema row with the overflow menu last', () => {
    const s = setup();
    const row = s.q('.dreva-toolbar-scroll');
    expect(s.mount.className).toBe('dreva-toolbar');
    expect(s.mount.querySelector(':scope > span')).toBeNull();
    expect([...row.children].map((el) => el.getAttribute('data-toolbar-id'))).toEqual([
      'textFormat',
      'structure',
      'insert',
      'components',
      'ai',
      'themeMenu',
      '__overflow',
    ]);
    expect(s.menu('components').classList.contains('dreva-toolbar-desktop-only')).toBe(true);
    const overflow = s.menu('__overflow');
    expect(overflow.className).toBe('dreva-toolbar-menu dreva-toolbar-overflow-menu');
    expect(
      [...overflow.querySelectorAll(':scope > .dreva-toolbar-menu-panel > .dreva-toolbar-submenu')].map(
        (el) => el.getAttribute('data-toolbar-id'),
      ),
    ).toEqual(['components', 'themeMenu']);
    const trigger = s.trigger('textFormat');
    expect(trigger.className).toBe('dreva-toolbar-btn dreva-toolbar-menu-trigger has-icon');
    expect([
      trigger.title,
      trigger.getAttribute('aria-haspopup'),
      trigger.getAttribute('aria-expanded'),
    ]).toEqual(['行内格式', 'true', 'false']);
    const panel = s.menu('textFormat').querySelector(':scope > .dreva-toolbar-menu-panel')!;
    expect(panel.getAttribute('role')).toBe('menu');
    expect(panel.firstElementChild!.className).toBe('dreva-toolbar-menu-header');
    expect(panel.firstElementChild!.textContent).toBe('行内格式');
    expect(panel.querySelector('.dreva-toolbar-menu-sep')).not.toBeNull();
    const nested = s.trigger('highlightMenu');
    expect(nested.classList.contains('dreva-toolbar-menu-trigger--nested')).toBe(true);
    const bold = s.q<HTMLButtonElement>('button[data-toolbar-id="bold"]');
    expect([bold.className, bold.type, bold.title, bold.textContent]).toEqual([
      'dreva-toolbar-menu-item has-icon',
      'button',
      '加粗',
      '加粗',
    ]);
    // A menu without a title has no header line.
    expect(s.menu('taskListMenu').querySelector('.dreva-toolbar-menu-header')).toBeNull();
  });

  it('an empty item list gives an empty row and no overflow menu; destroy removes everything', () => {
    const s = setup({ items: [] });
    expect(s.q('.dreva-toolbar-scroll').childElementCount).toBe(0);
    s.toolbar.destroy();
    s.toolbar.destroy();
    expect(s.mount.className).toBe('');
    expect(s.mount.childElementCount).toBe(0);
  });

  it('top-level triggers toggle one menu at a time; a click outside closes it', () => {
    const s = setup();
    s.trigger('textFormat').click();
    expect(s.isOpen('textFormat')).toBe(true);
    expect(s.trigger('textFormat').getAttribute('aria-expanded')).toBe('true');
    s.trigger('insert').click();
    expect([s.isOpen('textFormat'), s.isOpen('insert')]).toEqual([false, true]);
    expect(s.trigger('textFormat').getAttribute('aria-expanded')).toBe('false');
    s.trigger('insert').click();
    expect(s.isOpen('insert')).toBe(false);
    s.trigger('structure').click();
    s.trigger('heading').click();
    s.trigger('taskListMenu').click();
    expect([s.isOpen('heading'), s.isOpen('taskListMenu')]).toEqual([false, true]);
    s.trigger('taskListMenu').click();
    expect(s.isOpen('taskListMenu')).toBe(false);
    // The menu's header line does nothing.
    s.menu('structure').querySelector<HTMLElement>('.dreva-toolbar-menu-header')!.click();
    expect(s.isOpen('structure')).toBe(true);
    document.body.click();
    expect(s.mount.querySelectorAll('.is-open, [aria-expanded="true"]')).toHaveLength(0);
  });

  it('a button emits its command once, focuses the editor and closes the menus', () => {
    const onClick = vi.fn();
    const s = setup({ onClick });
    s.trigger('textFormat').click();
    s.q('button[data-toolbar-id="bold"] .dreva-toolbar-btn-label').click();
    expect(s.commands).toEqual(['bold']);
    expect(onClick).toHaveBeenCalledWith('bold', expect.objectContaining({ eventBus: s.bus }));
    expect(s.focus).toHaveBeenCalled();
    expect(s.isOpen('textFormat')).toBe(false);
  });

  it('an item with its own handler emits nothing itself', () => {
    const own = vi.fn();
    const onClick = vi.fn();
    const s = setup({
      items: [
        { id: 'mine', label: 'Mine', onClick: own },
        { id: 'plain', label: '' },
      ],
      onClick,
    });
    s.q('[data-toolbar-id="mine"]').click();
    expect(own).toHaveBeenCalledTimes(1);
    expect(s.commands).toEqual([]);
    expect(onClick).not.toHaveBeenCalled();
    expect(s.focus).toHaveBeenCalledTimes(1);
    // A top-level button without a label has no label span.
    expect(s.q('[data-toolbar-id="plain"] .dreva-toolbar-btn-label')).toBeNull();
  });

  it('a submenu the pointer left closes after 150 ms unless the pointer comes back; touch does not hover', () => {
    vi.useFakeTimers();
    try {
      const s = setup();
      s.trigger('structure').click();
      const over = (el: Element, pointerType = 'mouse') =>
        el.dispatchEvent(new PointerEvent('pointerover', { bubbles: true, pointerType }));
      const out = (el: Element, to: Element) =>
        el.dispatchEvent(
          new PointerEvent('pointerout', { bubbles: true, pointerType: 'mouse', relatedTarget: to }),
        );
      over(s.trigger('heading'), 'touch');
      expect(s.isOpen('heading')).toBe(false);
      over(s.trigger('heading'));
      expect(s.isOpen('heading')).toBe(true);
      out(s.trigger('heading'), document.body);
      vi.advanceTimersByTime(100);
      over(s.q('[data-toolbar-id="heading1"]'));
      vi.advanceTimersByTime(200);
      expect(s.isOpen('heading')).toBe(true);
      out(s.q('[data-toolbar-id="heading1"]'), document.body);
      vi.advanceTimersByTime(149);
      expect(s.isOpen('heading')).toBe(true);
      vi.advanceTimersByTime(1);
      expect(s.isOpen('heading')).toBe(false);
      expect(s.trigger('heading').getAttribute('aria-expanded')).toBe('false');
      expect(s.isOpen('structure')).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});
