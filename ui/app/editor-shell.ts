import { CommandBridge } from '../commands/command-bridge';
import type { CommandContext } from '../commands/editor-command';
import type { EventBus } from '../core/event-bus';
import type { LayoutMode } from '../core/events';
import type { Logger } from '../core/logger';
import type { StorageLike } from '../core/storage';
import { pageRendererCode } from '../dialect/preview-chunk';
import type { EditorOptions } from '../editor/editor-options';
import { SourceEditor } from '../editor/source-editor';
import type { ParserStore } from '../markdown/parser-store';
import type { PreviewEngines } from '../preview/engines';
import { PreviewPane, type PreviewOptions } from '../preview/preview-pane';
import { OffscreenBlocks } from '../preview/offscreen-blocks';
import { ScrollSync } from '../preview/scroll-sync';
import type { ThemeManager } from '../styles/theme-manager';
import { DialogHost } from '../workbench/dialog-host';
import type { Divider } from '../workbench/divider';
import { Sidebar, type SidebarOptions } from '../workbench/sidebar';
import type { SidebarResizer } from '../workbench/sidebar-resizer';
import type { Statusbar } from '../workbench/statusbar';
import { Toolbar, type ToolbarOptions } from '../workbench/toolbar';
import { commandTable } from './features';
import { type FrameOptions, WorkbenchFrame } from './workbench-frame';

/** What the editor shell is built with; every field may be left out. */
export interface EditorShellOptions extends Omit<FrameOptions, 'sidebar' | 'sidebarMaxWidth'> {
  /** A frame painted already, which the shell fills instead of building its own. */
  frame?: WorkbenchFrame;
  toolbar?: false | ToolbarOptions;
  sidebar?: SidebarOptions | boolean;
  /** The preview's options; it shows this program's dialect. */
  preview?: Omit<PreviewOptions, 'rendererCode'>;
  editor?: EditorOptions;
}

/** Version of the UI layer, shown in the console banner only. */
export const UI_VERSION = '0.1.0';

function printBanner(): void {
  console.log(
    `%c🪶%c Dreva Markdown%c v${UI_VERSION}`,
    'color:#008dee;font-size:18px;font-weight:700;',
    'color:#0c1c25;font-size:16px;font-weight:700;',
    'background:#008dee;color:#fff;font-size:11px;font-weight:600;padding:2px 6px;border-radius:4px;',
  );
  console.log('%cWelcome! Thanks for using Dreva Markdown.', 'color:#6b7280;font-size:14px;');
}

/** The editor as one object: builds the element tree and every UI part on one bus, and tears them down. */
export class EditorShell {
  readonly rootEl: HTMLElement;
  readonly statusbarEl: HTMLElement | null;
  readonly statusbar: Statusbar | null;
  private destroyed = false;
  private readonly frame: WorkbenchFrame;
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
  readonly theme: ThemeManager;
  readonly preview: PreviewPane;
  readonly editor: SourceEditor;
  readonly divider: Divider;
  readonly toolbar: Toolbar | null = null;
  readonly sidebar: Sidebar;
  readonly sidebarResizer: SidebarResizer;
  readonly scrollSync: ScrollSync;
  readonly offscreen: OffscreenBlocks;
  readonly dialogHost: DialogHost;
  readonly commandBridge: CommandBridge;

  /** Builds its own frame in MOUNT, or fills the one given as `options.frame` (built in MOUNT). */
  constructor(mount: HTMLElement, options: EditorShellOptions = {}) {
    printBanner();
    const sidebarOptions =
      typeof options.sidebar === 'object' && options.sidebar !== null ? options.sidebar : {};
    const frame =
      options.frame ??
      new WorkbenchFrame(mount, {
        ...options,
        sidebar: options.sidebar !== false,
        sidebarMaxWidth: sidebarOptions.maxWidth,
      });
    this.frame = frame;
    this.rootEl = frame.rootEl;
    this.log = frame.log;
    this.eventBus = frame.eventBus;
    this.storage = frame.storage;
    this.theme = frame.theme;
    this.drevaEl = frame.drevaEl;
    this.toolbarEl = frame.toolbarEl;
    this.bodyEl = frame.bodyEl;
    this.sidebarMaskEl = frame.sidebarMaskEl;
    this.sidebarEl = frame.sidebarEl;
    this.sidebarResizerEl = frame.sidebarResizerEl;
    this.editorEl = frame.editorEl;
    this.dividerEl = frame.dividerEl;
    this.previewEl = frame.previewEl;
    this.statusbarEl = frame.statusbarEl;
    this.statusbar = frame.statusbar;
    this.divider = frame.divider;
    this.sidebarResizer = frame.sidebarResizer;
    const themes = frame.themes;

    this.preview = new PreviewPane(frame.renderEl, this.theme, this.eventBus, this.log, {
      rendererCode: pageRendererCode,
      ...options.preview,
    });
    this.editor = new SourceEditor(this.editorEl, this.eventBus, options.editor ?? {});
    if (options.toolbar !== false) {
      this.toolbar = new Toolbar(this.toolbarEl, this.eventBus, options.toolbar ?? {}, themes, () =>
        this.editor.focus(),
      );
    }
    this.sidebar = new Sidebar(this.sidebarEl, this.eventBus, sidebarOptions);
    this.offscreen = new OffscreenBlocks(this.previewEl, frame.renderEl, this.eventBus);
    this.scrollSync = new ScrollSync(this.editor, this.previewEl, this.eventBus, this.offscreen);
    this.dialogHost = new DialogHost(this.drevaEl, this.eventBus, commandTable.dialogRenderers, this.log);
    this.commandBridge = new CommandBridge(
      commandTable,
      this.eventBus,
      this.theme,
      this.log,
      () => this.editor.getView(),
      () => this.getStore(),
    );

    this.eventBus.on('dreva:layout', ({ mode }) => this.setLayout(mode));
    this.eventBus.on('dreva:sidebar', ({ show }) => this.setSidebarVisible(show));
    const layout = this.divider.getLayout();
    const showSidebar = frame.isSidebarVisible();
    queueMicrotask(() => {
      if (this.destroyed) return;
      this.eventBus.emit('dreva:layout', { mode: layout });
      this.eventBus.emit('dreva:sidebar', { show: showSidebar });
      this.eventBus.emit('editor:ready', { el: this.drevaEl });
    });
  }

  private getStore(): ParserStore | null {
    return (this.preview.getStore() as ParserStore | null | undefined) ?? null;
  }

  /** Hands the math, diagram and chart engines to the preview. */
  setEngines(engines: PreviewEngines): void {
    this.preview.setEngines(engines);
  }

  /** The source editor's document. */
  getMarkdown(): string {
    return this.editor.getMarkdown();
  }

  /** Replaces the document; an unchanged text changes nothing. */
  setMarkdown(text: string): void {
    this.editor.setMarkdown(text);
  }

  getLayout(): LayoutMode {
    return this.divider.getLayout();
  }

  setLayout(mode: LayoutMode): void {
    this.divider.setLayout(mode);
  }

  isSidebarVisible(): boolean {
    return this.frame.isSidebarVisible();
  }

  /** Shows or hides the sidebar and its resizer; the split is applied again to the new row. */
  setSidebarVisible(show: boolean): void {
    this.frame.setSidebarVisible(show);
  }

  toggleSidebar(): void {
    this.setSidebarVisible(!this.isSidebarVisible());
  }

  /** Marks a file of the sidebar's list by its full path. */
  setSidebarActiveFile(id: string): void {
    this.sidebar.setActiveFile(id);
  }

  /** The context commands run with. */
  commandCtx(): CommandContext {
    return {
      eventBus: this.eventBus,
      theme: this.theme,
      logger: this.log,
      getStore: () => this.getStore(),
    };
  }

  /** Runs a command on the source editor; false when no command has the id. */
  runCommand(id: string, payload?: unknown): boolean | Promise<boolean> {
    return commandTable.run(this.editor.getView(), id, payload, this.commandCtx());
  }

  /** Tears every part down in order; a second call does nothing. */
  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    this.eventBus.emit('editor:destroy', { el: this.drevaEl });
    this.commandBridge.destroy();
    this.dialogHost.destroy();
    this.toolbar?.destroy();
    this.sidebar.destroy();
    this.scrollSync.destroy();
    this.offscreen.destroy();
    this.editor.destroy();
    this.preview.destroy();
    this.frame.destroy();
  }
}
