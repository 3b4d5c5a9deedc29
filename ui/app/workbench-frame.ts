import { createEl } from '../core/create-el';
import { EventBus } from '../core/event-bus';
import type { LayoutMode } from '../core/events';
import { Logger } from '../core/logger';
import { defaultStorage, type StorageLike } from '../core/storage';
import { ThemeManager } from '../styles/theme-manager';
import { builtinThemes } from '../styles/themes';
import { Divider } from '../workbench/divider';
import { scrollPaneByKeys } from '../workbench/pane-keys';
import { SidebarResizer } from '../workbench/sidebar-resizer';
import { Statusbar } from '../workbench/statusbar';

/** What the frame is built with; every field may be left out. */
export interface FrameOptions {
  debug?: boolean;
  storage?: StorageLike;
  themeId?: string;
  appearance?: 'light' | 'dark';
  themes?: readonly string[];
  layout?: LayoutMode;
  statusbar?: boolean;
  /** Whether the sidebar shows. */
  sidebar?: boolean;
  sidebarMaxWidth?: number;
}

/** The media query of the system's dark preference. */
export const DARK_QUERY = '(prefers-color-scheme: dark)';

/** "light" and "dark" as they are; anything else follows the system's preference. */
export function resolveAppearance(value: unknown): 'light' | 'dark' {
  if (value === 'light' || value === 'dark') return value;
  return globalThis.matchMedia?.(DARK_QUERY).matches ? 'dark' : 'light';
}

/** What the settings say of the frame. */
export interface FrameSettings {
  appearance: 'light' | 'dark';
  layout: LayoutMode;
  theme: string;
  statusbar: boolean;
  sidebar: boolean;
}

/** The frame's part of the settings. */
export function frameSettings(setting: (key: string) => unknown): FrameSettings {
  return {
    appearance: resolveAppearance(setting('ui.appearance')),
    layout: setting('ui.layout') as LayoutMode,
    theme: String(setting('ui.theme')),
    statusbar: setting('ui.statusbar') !== false,
    sidebar: setting('ui.sidebar') !== false,
  };
}

/**
 * The workbench's frame: the element tree of the panes, the theme, the layout with its divider
 * and sidebar width, and the status bar, on the bus of the editor shell that fills it. It needs
 * nothing of the editor or the preview, so the page paints it before their code is in.
 */
export class WorkbenchFrame {
  readonly rootEl: HTMLElement;
  readonly log: Logger;
  readonly eventBus: EventBus;
  readonly storage: StorageLike;
  readonly drevaEl: HTMLElement;
  readonly toolbarEl: HTMLElement;
  readonly bodyEl: HTMLElement;
  readonly sidebarMaskEl: HTMLElement;
  readonly sidebarEl: HTMLElement;
  readonly sidebarResizerEl: HTMLElement;
  readonly editorEl: HTMLElement;
  readonly dividerEl: HTMLElement;
  readonly previewEl: HTMLElement;
  readonly renderEl: HTMLElement;
  readonly statusbarEl: HTMLElement | null = null;
  readonly statusbar: Statusbar | null = null;
  readonly theme: ThemeManager;
  readonly divider: Divider;
  readonly sidebarResizer: SidebarResizer;
  readonly themes: readonly string[];

  constructor(mount: HTMLElement, options: FrameOptions = {}) {
    this.rootEl = mount;
    const debug = options.debug === true;
    this.log = new Logger(debug);
    this.eventBus = new EventBus(debug, '[dreva]', this.log);
    this.storage = options.storage ?? defaultStorage();
    this.themes = options.themes ?? builtinThemes;

    this.drevaEl = createEl('div', 'dreva');
    this.toolbarEl = createEl('div', 'dreva-toolbar');
    this.bodyEl = createEl('div', 'dreva-body');
    this.sidebarMaskEl = createEl('div', 'dreva-sidebar-mask');
    this.sidebarEl = createEl('div', 'dreva-sidebar');
    this.sidebarResizerEl = createEl('div', 'dreva-sidebar-resizer');
    this.editorEl = createEl('div', 'dreva-editor');
    this.dividerEl = createEl('div', 'dreva-divider');
    this.previewEl = createEl('div', 'dreva-preview');
    // WebKit scrolls a pane by the keys only while it holds the focus: without a tab stop the
    // preview could not be read past its first screen from the keyboard.
    this.previewEl.tabIndex = 0;
    scrollPaneByKeys(this.previewEl);
    this.renderEl = createEl('div', 'dreva-render');
    this.previewEl.append(this.renderEl);

    this.theme = new ThemeManager(this.eventBus, this.log, mount, this.themes);

    this.drevaEl.append(this.toolbarEl);
    this.bodyEl.append(
      this.sidebarMaskEl,
      this.sidebarEl,
      this.sidebarResizerEl,
      this.editorEl,
      this.dividerEl,
      this.previewEl,
    );
    this.drevaEl.append(this.bodyEl);
    this.sidebarMaskEl.addEventListener('click', () => this.eventBus.emit('dreva:sidebar', { show: false }));
    if (options.statusbar !== false) {
      this.statusbarEl = createEl('div', 'dreva-statusbar-wrap');
      this.drevaEl.append(this.statusbarEl);
    }
    mount.append(this.drevaEl);

    this.theme.setTheme(options.themeId ?? 'default');
    this.theme.setLightDark(options.appearance ?? 'light');
    if (this.statusbarEl) this.statusbar = new Statusbar(this.statusbarEl, this.eventBus, debug);
    this.divider = new Divider(this.dividerEl, this.eventBus, this.storage);
    this.divider.setLayout(options.layout ?? 'split');
    this.sidebarResizer = new SidebarResizer(
      this.sidebarResizerEl,
      this.sidebarEl,
      this.storage,
      options.sidebarMaxWidth,
    );
    // Shown as it will be from the first frame; the shell announces it once its parts listen.
    this.setSidebarVisible(options.sidebar !== false);
  }

  isSidebarVisible(): boolean {
    return this.sidebarEl.style.display !== 'none';
  }

  /** Shows or hides the sidebar and its resizer; the split is applied again to the new row. */
  setSidebarVisible(show: boolean): void {
    const display = show ? '' : 'none';
    this.sidebarEl.style.display = display;
    this.sidebarResizerEl.style.display = display;
    this.sidebarMaskEl.classList.toggle('is-active', show);
    if (this.divider.getLayout() === 'split') this.divider.setSplit(this.divider.getSplit());
  }

  /** Releases the status bar, the divider and the resizer, and takes the tree out of the mount. */
  destroy(): void {
    this.sidebarResizer.destroy();
    this.divider.destroy();
    this.statusbar?.destroy();
    this.drevaEl.remove();
  }
}
