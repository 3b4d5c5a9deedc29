// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import { Logger } from '../core/logger';
import { ThemeManager } from './theme-manager';
import { builtinThemes } from './themes';

function setup(classes = '', themes?: string[]) {
  const bus = new EventBus();
  const logger = new Logger();
  const logE = vi.spyOn(logger, 'logE').mockImplementation(() => {});
  const root = document.createElement('div');
  root.className = classes;
  const events: [string, unknown][] = [];
  bus.on('theme:ld', (p) => events.push(['theme:ld', p]));
  bus.on('theme:skin', (p) => events.push(['theme:skin', { ...p, root: p.root === root }]));
  return { manager: new ThemeManager(bus, logger, root, themes), root, events, logE };
}

describe('ThemeManager', () => {
  it('reports the initial state without touching the root', () => {
    const { manager, root } = setup('x');
    expect(manager.getTheme()).toEqual({ id: 'default', mode: 'light', isDark: false, root });
    expect(root.className).toBe('x');
  });

  it('replaces every theme class, keeps other classes, and emits on a change only', () => {
    const { manager, root, events } = setup('dreva-theme-github dreva-render dreva-theme-vue');
    manager.setTheme('sablo');
    expect([...root.classList]).toEqual(['dreva-render', 'dreva-theme-sablo']);
    expect(events).toEqual([['theme:skin', { prev: 'default', id: 'sablo', root: true }]]);
    root.classList.remove('dreva-theme-sablo');
    manager.setTheme('sablo');
    expect(root.classList.contains('dreva-theme-sablo')).toBe(true);
    expect(events).toHaveLength(1);
  });

  it('emits "theme:ld" once for two equal modes and writes the dark class', () => {
    const { manager, root, events } = setup();
    manager.setLightDark('dark');
    manager.setLightDark('dark');
    expect(events).toEqual([['theme:ld', { mode: 'dark', isDark: true }]]);
    expect(root.classList.contains('dreva-dark')).toBe(true);
    manager.setTheme('vue');
    expect(root.classList.contains('dreva-dark')).toBe(true);
    manager.setLightDark('sepia');
    expect(root.classList.contains('dreva-dark')).toBe(false);
  });

  it.each([
    { themes: ['github'], id: 'default', accepted: false },
    { themes: [], id: 'notion', accepted: true },
    { themes: undefined, id: 'nope', accepted: false },
  ])('with themes $themes, "$id" accepted: $accepted', ({ themes, id, accepted }) => {
    const { manager, logE, events } = setup('', themes);
    manager.setTheme(id);
    expect(manager.getTheme().id).toBe(accepted ? id : 'default');
    expect(logE.mock.calls).toEqual(accepted ? [] : [[`unknown theme "${id}", skip it`]]);
    expect(events.length).toBe(accepted && id !== 'default' ? 1 : 0);
  });

  it('hands out copies of its theme list', () => {
    const { manager } = setup();
    manager.list().pop();
    expect(manager.list()).toEqual(builtinThemes);
  });

  describe('on a root left by an earlier shell', () => {
    it('first setLightDark with the default mode clears a stale dark class without an event', () => {
      const { manager, root, events } = setup('dreva-dark dreva-theme-claude');
      manager.setLightDark('light');
      expect(root.classList.contains('dreva-dark')).toBe(false);
      expect(events).toEqual([]);
      root.classList.add('dreva-dark');
      manager.setLightDark('light');
      expect(root.classList.contains('dreva-dark')).toBe(true);
    });

    it('first setTheme of the default id resets theme and dark classes, emitting nothing', () => {
      const { manager, root, events } = setup('dreva-dark dreva-theme-claude');
      manager.setTheme('default');
      manager.setLightDark('light');
      expect(root.className).toBe('dreva-theme-default');
      expect(events).toEqual([]);
    });

    it('a refused first setTheme removes the stale theme classes; later refusals touch nothing', () => {
      const { manager, root } = setup('dreva-theme-claude keep');
      manager.setTheme('unknown');
      expect(root.className).toBe('keep');
      manager.setTheme('github');
      manager.setTheme('unknown');
      expect(root.className).toBe('keep dreva-theme-github');
    });
  });
});
