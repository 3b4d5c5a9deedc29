import type { EventBus } from '../core/event-bus';
import type { Logger } from '../core/logger';
import {
  builtinThemes,
  DARK_CLASS,
  THEME_CLASS_PREFIX,
  THEME_LD_EVENT,
  THEME_SKIN_EVENT,
  type ThemeInfo,
} from './themes';

/** Holds one editor shell's theme id and light/dark mode and writes them as classes on the root. */
export class ThemeManager {
  private readonly bus: EventBus;
  private readonly logger: Logger;
  private readonly rootElement: HTMLElement;
  private readonly themes: readonly string[] | undefined;
  private id = 'default';
  private mode = 'light';
  // A shell rebuilt on the same root finds the classes of the one before: until this manager has
  // written a class itself, the root's classes say nothing about its state.
  private wroteTheme = false;
  private wroteAppearance = false;

  constructor(bus: EventBus, logger: Logger, rootElement: HTMLElement, themes?: readonly string[]) {
    this.bus = bus;
    this.logger = logger;
    this.rootElement = rootElement;
    this.themes = themes;
  }

  /** The accepted theme ids: the given list when not empty, else the built-in ones. */
  list(): string[] {
    return this.themes && this.themes.length > 0 ? [...this.themes] : [...builtinThemes];
  }

  /** Selects a theme; an id outside `list()` is logged and refused. */
  setTheme(id: string): void {
    if (!this.list().includes(id)) {
      this.logger.logE(`unknown theme "${id}", skip it`);
      if (!this.wroteTheme) this.removeThemeClasses();
      return;
    }
    const prev = this.id;
    this.id = id;
    this.applyThemeClasses();
    this.applyAppearanceClass();
    if (prev !== id) {
      this.logger.logD('setTheme', { prev, id });
      this.bus.emit(THEME_SKIN_EVENT, { prev, id, root: this.rootElement });
    }
  }

  /** Sets "light" or "dark"; any other text counts as light. */
  setLightDark(mode: string): void {
    if (mode === this.mode) {
      // The first call still writes the class: a stale "dreva-dark" may be left from an earlier shell.
      if (!this.wroteAppearance) this.applyAppearanceClass();
      return;
    }
    this.mode = mode;
    this.applyAppearanceClass();
    this.logger.logD('setLightDark', { mode });
    this.bus.emit(THEME_LD_EVENT, { mode, isDark: mode === 'dark' });
  }

  /** The current state, as a fresh record. */
  getTheme(): ThemeInfo {
    return { id: this.id, mode: this.mode, isDark: this.mode === 'dark', root: this.rootElement };
  }

  /** Replaces every theme class of the root with the selected one. */
  applyThemeClasses(): void {
    this.removeThemeClasses();
    this.rootElement.classList.add(THEME_CLASS_PREFIX + this.id);
    this.wroteTheme = true;
  }

  /** Sets or removes the dark class for the current mode. */
  applyAppearanceClass(): void {
    this.rootElement.classList.toggle(DARK_CLASS, this.mode === 'dark');
    this.wroteAppearance = true;
  }

  private removeThemeClasses(): void {
    for (const name of [...this.rootElement.classList]) {
      if (name.startsWith(THEME_CLASS_PREFIX)) this.rootElement.classList.remove(name);
    }
  }
}
