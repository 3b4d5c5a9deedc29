import { CommandBridge } from '../commands/command-bridge';
import type { CommandContext } from '../commands/editor-command';
import type { EventBus } from '../core/event-bus';
import type { LayoutMode } from '../core/events';
import type { Logger } from '../core/logger';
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
import { Sidebar, type SidebarOptions } from '../workbench/sidebar';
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
  /** The painted frame the shell fills: its elements, divider, resizer and status bar. */
  readonly frame: WorkbenchFrame;
  readonly log: Logger;
  readonly eventBus: EventBus;
  readonly drevaEl: HTMLElement;
  readonly theme: ThemeManager;
  private destroyed = false;
  readonly preview: PreviewPane;
  readonly editor: SourceEditor;
  readonly toolbar: Toolbar | null = null;
  readonly sidebar: Sidebar;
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
    this.log = frame.log;
    this.eventBus = frame.eventBus;
    this.theme = frame.theme;
    this.drevaEl = frame.drevaEl;

    this.preview = new PreviewPane(frame.renderEl, this.theme, this.eventBus, this.log, {
      rendererCode: pageRendererCode,
      ...options.preview,
    });
    this.editor = new SourceEditor(frame.editorEl, this.eventBus, options.editor ?? {});
    if (options.toolbar !== false) {
      this.toolbar = new Toolbar(frame.toolbarEl, this.eventBus, options.toolbar ?? {}, frame.themes, () =>
        this.editor.focus(),
      );
    }
    this.sidebar = new Sidebar(frame.sidebarEl, this.eventBus, sidebarOptions);
    this.offscreen = new OffscreenBlocks(frame.previewEl, frame.renderEl, this.eventBus);
    this.scrollSync = new ScrollSync(this.editor, frame.previewEl, this.eventBus, this.offscreen);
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
    const layout = frame.divider.getLayout();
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

  /** Shows another document, with an undo history of its own. */
  loadMarkdown(text: string): void {
    this.editor.loadMarkdown(text);
  }

  getLayout(): LayoutMode {
    return this.frame.divider.getLayout();
  }

  setLayout(mode: LayoutMode): void {
    this.frame.divider.setLayout(mode);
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
