import { AiClient, isAbortError } from '../ai/ai-client';
import { acceptedText, aiEditStateOf } from '../ai/ai-edit-state';
import { failureText } from '../core/failure-text';
import { isMarkdownPath } from '../documents/document-file';
import { DocumentSession, RESTORED_NOTICE } from '../documents/document-session';
import { DraftKeeper, type DraftText, type KeptDraft } from '../documents/draft-keeper';
import { ConfigStore } from '../settings/config-store';
import { SettingsDialog } from '../settings/settings-dialog';
import type { EditorOptions } from '../editor/editor-options';
import { listen } from '../host/events';
import { invoke } from '../host/invoke';
import { exportHtml } from '../export/export-html';
import { exportPdf } from '../export/export-pdf';
import { copyToWechat } from '../export/wechat-copy';
import { defaultPreviewEngines } from '../preview/engine-loaders';
import { interceptLinkClicks } from '../preview/link-clicks';
import { desktopUploader } from '../upload/desktop-uploader';
import type { SidebarOptions } from '../workbench/sidebar';
import { EditorShell } from './editor-shell';
import { featureExtensions, type FeatureOptions } from './features';
import { installMenu } from './app-menu';
import type { EarlyKeys } from './early-keys';
import { type StartupDocument, startupReads, type StartupReads } from './startup-reads';
import {
  DARK_QUERY,
  frameSettings,
  type FrameSettings,
  resolveAppearance,
  type WorkbenchFrame,
} from './workbench-frame';

/** What an editor shell is built from, taken fresh from the settings each time. */
export interface BootOptions extends FrameSettings {
  text: string;
  lineNumbers: boolean;
  shortcuts: boolean;
  previewMaxWidth: number;
  syntaxOptions: Record<string, Record<string, unknown>>;
  uploadEnabled: boolean;
  aiEnabled: boolean;
}

/** Shows a native message box and waits until it is closed; a failure to show it is only logged. */
export async function showMessage(
  message: string,
  title: string,
  kind: 'info' | 'warning' | 'error',
): Promise<void> {
  await invoke('dialog_message', { message, title, kind }).catch((error: unknown) =>
    console.error('[dreva-desktop] message dialog failed', error),
  );
}

/** What the page's first bundle hands the application: the settings it read and the frame it painted. */
export interface EarlyParts {
  config?: ConfigStore;
  /** The frame the first editor shell fills; it was built from the same settings. */
  frame?: WorkbenchFrame;
  /** The keys typed before the first editor; they go into it. */
  keys?: EarlyKeys;
}

/** The page's start-up and the glue between the editor shell, the document session and the desktop. */
export class DesktopApp {
  readonly root: HTMLElement;
  readonly config: ConfigStore;
  readonly session = new DocumentSession();
  readonly settings: SettingsDialog;
  /** The host's copy of the text, which a reload after a crash takes back. */
  readonly drafts = new DraftKeeper(this.session, () => this.draftText());
  editor: EditorShell | null = null;
  /** Called with every editor shell right after it is built, before its first render. */
  onEditorCreated: ((shell: EditorShell) => void) | null = null;
  // Until the first shell takes it.
  private frame: WorkbenchFrame | null;
  private earlyKeys: EarlyKeys | null;

  constructor(root: HTMLElement | null = document.getElementById('dreva-root'), early: EarlyParts = {}) {
    if (!root) throw new Error('Missing #dreva-root');
    this.root = root;
    this.config = early.config ?? new ConfigStore();
    this.frame = early.frame ?? null;
    this.earlyKeys = early.keys ?? null;
    // A theme picked from the menu is on screen without being stored; the dialog shows it.
    const inUse = () => (this.editor ? { 'ui.theme': this.editor.theme.getTheme().id } : {});
    this.settings = new SettingsDialog(
      this.config,
      () => {
        this.createEditor(this.buildBoot());
        void this.setupMenu();
      },
      inUse,
    );
  }

  /**
   * Takes the settings and the host's other answers (READS), builds the menu unless the first
   * bundle put one up (MENU), binds the window, opens the start-up file and the editor. The
   * title comes after the editor: its first frame does not need it. The AI key is not read here
   * but by the first AI request and the settings dialog: a locked keyring holds the read until
   * its unlock prompt is answered.
   */
  async start(reads: StartupReads = startupReads(this.config), menu?: Promise<void>): Promise<void> {
    const notices: string[] = [];
    const settingsFailed = await reads.settings;
    if (settingsFailed) notices.push(settingsFailed);
    menu ??= this.setupMenu();
    void this.bindWindowEvents();
    this.bindAppearanceWatcher();
    // At the document's root: the tooltip and the image overlay sit on the body, outside the app root.
    interceptLinkClicks(document);
    const limit = await reads.sizeLimit;
    this.session.fileSizeLimit = limit;
    this.drafts.fileSizeLimit = limit;
    const kept = await reads.draft;
    if (kept) await this.restoreDraft(kept);
    else await this.openStartupDocument(await reads.document);
    // The native menu is built meanwhile: the first frame does not wait for it.
    // Built with the keyboard's focus: the user starts typing at once.
    if (!this.editor) this.createEditor(this.buildBoot());
    await menu;
    await this.session.refreshTitle();
    // The host's notices were shown by the first page already.
    const hostNotices = kept ? [] : await invoke('startup_notices', {}).catch(() => []);
    if (kept?.dirty) notices.push(RESTORED_NOTICE);
    void this.showNotices([...hostNotices, ...this.config.notices, ...notices]);
  }

  /** Takes back the document and text the host kept when this page's predecessor was lost. */
  private async restoreDraft(kept: KeptDraft): Promise<void> {
    await this.session.restore(kept.state, kept.text);
    void this.drafts.flush();
  }

  private async showNotices(notices: readonly string[]): Promise<void> {
    for (const notice of notices) await showMessage(notice, '提示', 'warning');
  }

  /** The text a save writes and the host keeps: the editor's, with pending AI proposals rejected. */
  textToKeep(): string {
    return this.editor ? acceptedText(this.editor.editor.getView().state) : this.session.getText();
  }

  /** The same text for the host's draft; the editor's document is not joined into one string for it. */
  private draftText(): string | DraftText {
    const state = this.editor?.editor.getView().state;
    return state && aiEditStateOf(state).phase !== 'diff' ? state.doc : this.textToKeep();
  }

  private setting(key: string): unknown {
    return this.config.getItem(key);
  }

  /** Whether pasted and dropped images are uploaded with the current settings. */
  isUploadEnabled(): boolean {
    const mode = this.setting('upload.mode');
    if (mode === 'off') return false;
    if (mode === 'script') return String(this.setting('upload.script') ?? '').trim() !== '';
    return true;
  }

  buildSyntaxOptions(): Record<string, Record<string, unknown>> {
    return syntaxOptionsOf((key) => this.setting(key));
  }

  buildBoot(): BootOptions {
    return {
      text: this.session.getText(),
      ...frameSettings((key) => this.setting(key)),
      lineNumbers: this.setting('ui.lineNumbers') !== false,
      shortcuts: this.setting('editor.shortcuts') !== false,
      previewMaxWidth: Number(this.setting('ui.previewMaxWidth')),
      syntaxOptions: this.buildSyntaxOptions(),
      uploadEnabled: this.isUploadEnabled(),
      aiEnabled: this.setting('ai.enabled') === true,
    };
  }

  /** The source editor's options: text, line numbers, shortcuts, and the upload and AI features. */
  buildEditorOptions(boot: BootOptions): EditorOptions {
    const options: EditorOptions = {
      value: boot.text,
      lineNumbers: boot.lineNumbers,
      ...(boot.shortcuts ? {} : { shortcuts: false }),
    };
    const features: FeatureOptions = {};
    if (boot.uploadEnabled) features.uploader = desktopUploader(this.config, () => this.session.getPath());
    if (boot.aiEnabled) {
      features.aiRunner = async (action, text, prompts, onStream, signal) => {
        try {
          await this.config.ensureSecret();
          return await new AiClient(this.config).request(action, text, prompts, onStream, signal);
        } catch (error) {
          if (!signal.aborted && !isAbortError(error)) {
            await showMessage(`AI 请求失败: ${failureText(error)}`, 'AI 失败', 'error');
          }
          throw error;
        }
      };
    }
    options.extensions = featureExtensions(features);
    return options;
  }

  buildSidebarOptions(show: boolean): SidebarOptions | boolean {
    if (!show) return false;
    if (this.session.getFolderRoot() === null) return true;
    return {
      fetchFiles: () => this.session.listWorkspaceFiles(),
      onFileClick: (id) => this.handleSidebarFileClick(id),
    };
  }

  /** Replaces the editor shell by one built from the boot options. */
  createEditor(boot: BootOptions): void {
    if (this.editor) {
      this.editor.destroy();
      this.editor = null;
    }
    void this.applyWindowTheme();
    const frame = this.frame;
    this.frame = null;
    const shell = new EditorShell(this.root, {
      ...(frame ? { frame } : {}),
      layout: boot.layout,
      appearance: boot.appearance,
      themeId: boot.theme,
      statusbar: boot.statusbar,
      sidebar: this.buildSidebarOptions(boot.sidebar),
      toolbar: false,
      preview: {
        maxWidth: `${boot.previewMaxWidth}px`,
        engines: defaultPreviewEngines(),
        transformerEngineOptions: { syntaxOptions: boot.syntaxOptions },
      },
      editor: this.buildEditorOptions(boot),
    });
    this.editor = shell;
    shell.eventBus.on('editor:change', (change) => {
      this.session.setText(change.doc ?? change.markdown);
      this.drafts.schedule();
    });
    shell.editor.setReadOnly(this.session.isReadOnly());
    this.onEditorCreated?.(shell);
    const path = this.session.getPath();
    if (path) shell.setSidebarActiveFile(path);
    // A new shell replaces the one that had the keyboard (a folder opened, the settings saved).
    shell.editor.focus();
    this.typeEarlyKeys(shell);
  }

  // Before any other key can reach the editor: they were typed first.
  private typeEarlyKeys(shell: EditorShell): void {
    const typed = this.earlyKeys?.take();
    this.earlyKeys = null;
    if (!typed || this.session.isReadOnly()) return;
    const view = shell.editor.getView();
    view.dispatch(view.state.replaceSelection(typed), { userEvent: 'input.type', scrollIntoView: true });
  }

  /** Hands the editor's text to the session when it differs. */
  syncFromEditor(): void {
    if (!this.editor) return;
    const text = this.editor.getMarkdown();
    if (text !== this.session.getText()) this.session.setText(text);
  }

  /** Builds and installs the native menu; a failure is only logged. */
  setupMenu(): Promise<void> {
    return installMenu(this);
  }

  /** Runs a command of the schema on the current editor shell. */
  editorCommand(id: string): void {
    this.editor?.eventBus.emit('editor:command', { command: id });
  }

  /** Ctrl/Cmd+S, the close request and dropped paths. */
  async bindWindowEvents(): Promise<void> {
    window.addEventListener('keydown', (event) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== 's') return;
      event.preventDefault();
      void (event.shiftKey ? this.handleSaveAs() : this.handleSave());
    });
    await Promise.all([
      listen('window-close-requested', () => void this.onCloseRequested()),
      listen('window-drag-drop', ({ payload }) => {
        this.onDrop(payload.paths).catch((error: unknown) =>
          console.error('[dreva-desktop] drag drop handle failed', error),
        );
      }),
    ]).catch((error: unknown) => console.error('[dreva-desktop] window events failed', error));
  }

  private async onCloseRequested(): Promise<void> {
    this.syncFromEditor();
    if (!(await this.session.confirmDiscard())) return;
    await invoke('window_destroy', {});
  }

  private async onDrop(paths: readonly string[]): Promise<void> {
    const path = paths[0];
    if (path === undefined) return;
    const info = await invoke('fs_stat', { path });
    this.syncFromEditor();
    if (info.isDirectory) {
      if (await this.session.openFolder(path)) this.createEditor(this.buildBoot());
    } else if (isMarkdownPath(path)) {
      if (await this.session.openDocument(path)) this.updateEditorContent();
    }
  }

  /** Follows the system's light or dark preference while the setting says "auto". */
  bindAppearanceWatcher(): void {
    globalThis.matchMedia?.(DARK_QUERY).addEventListener('change', () => {
      if (this.setting('ui.appearance') !== 'auto') return;
      this.editor?.theme.setLightDark(resolveAppearance('auto'));
    });
  }

  /** The window's own theme: the system's when the setting is "auto". */
  async applyWindowTheme(): Promise<void> {
    const value = this.setting('ui.appearance');
    await invoke('window_set_theme', { value: value === 'light' || value === 'dark' ? value : null }).catch(
      (error: unknown) => console.warn('[dreva-desktop] setTheme failed', error),
    );
  }

  private async openStartupDocument(document: StartupDocument | null): Promise<void> {
    if (!document) return;
    const { path, read } = document;
    try {
      if (await this.session.openDocument(path, read)) this.updateEditorContent();
    } catch (error) {
      console.error('[dreva-desktop] open file failed', path, error);
      await showMessage(`打开文件失败: ${failureText(error)}`, '打开失败', 'error');
    }
  }

  /**
   * Shows the session's text in the editor, building the editor when there is none yet. Another
   * document starts an undo history of its own; the same one read again from disk (SAME) keeps
   * it, so an undo still brings back what the user had.
   */
  updateEditorContent(same = false): void {
    if (!this.editor) {
      this.createEditor(this.buildBoot());
      return;
    }
    const text = this.session.getText();
    if (same) this.editor.setMarkdown(text);
    else this.editor.loadMarkdown(text);
    this.editor.editor.setReadOnly(this.session.isReadOnly());
    const path = this.session.getPath();
    if (path) this.editor.setSidebarActiveFile(path);
    void this.drafts.flush();
    // The user goes on typing into the document just shown (new, opened, dropped or clicked).
    this.editor.editor.focus();
  }

  async handleNew(): Promise<void> {
    this.syncFromEditor();
    if (await this.session.newDocument()) this.updateEditorContent();
  }

  async handleOpenFolder(): Promise<void> {
    this.syncFromEditor();
    if (await this.session.openFolder()) this.createEditor(this.buildBoot());
  }

  async handleOpen(): Promise<void> {
    this.syncFromEditor();
    try {
      if (await this.session.openDocument()) this.updateEditorContent();
    } catch (error) {
      console.error('[dreva-desktop] open file failed', error);
      await showMessage(`打开文件失败: ${failureText(error)}`, '打开失败', 'error');
    }
  }

  /** Opens a file of the sidebar's list; the sidebar marks it only when this answers true. */
  async handleSidebarFileClick(id: string): Promise<boolean> {
    if (id === this.session.getPath()) return true;
    this.syncFromEditor();
    try {
      if (!(await this.session.openDocument(id))) return false;
      this.updateEditorContent();
      return true;
    } catch (error) {
      console.error('[dreva-desktop] open file failed', id, error);
      await showMessage(`打开文件失败: ${failureText(error)}`, '打开失败', 'error');
      return false;
    }
  }

  async handleSave(): Promise<void> {
    this.syncFromEditor();
    try {
      await this.session.save(this.textToKeep());
    } catch (error) {
      await showMessage(`保存失败: ${failureText(error)}`, '保存失败', 'error');
    }
    this.afterSave();
  }

  // A save may have taken the file's version from disk instead (the user chose theirs).
  private afterSave(): void {
    this.editor?.editor.setReadOnly(this.session.isReadOnly());
    if (this.editor && this.session.getText() !== this.editor.getMarkdown()) this.updateEditorContent(true);
    else void this.drafts.flush();
  }

  async handleExportHtml(): Promise<void> {
    this.syncFromEditor();
    // What is copied is the preview as it stands: whole, and of the text as it is.
    await this.editor?.preview.settle();
    try {
      const width = Number(this.setting('ui.previewMaxWidth'));
      if (await exportHtml(this.session.getPath(), width, this.editor?.preview)) {
        await showMessage('HTML 已导出', '导出成功', 'info');
      }
    } catch (error) {
      await showMessage(`导出 HTML 失败: ${failureText(error)}`, '导出失败', 'error');
    }
  }

  async handleExportPdf(): Promise<void> {
    this.syncFromEditor();
    await this.editor?.preview.settle();
    try {
      await exportPdf(
        this.session.getPath(),
        Number(this.setting('ui.previewMaxWidth')),
        this.editor?.preview,
      );
    } catch (error) {
      await showMessage(`导出 PDF 失败: ${failureText(error)}`, '导出失败', 'error');
    }
  }

  async handleCopyToWechat(): Promise<void> {
    this.syncFromEditor();
    await this.editor?.preview.settle();
    const copied = '已复制到剪贴板，可粘贴到公众号后台。';
    try {
      const { localImageCount } = await copyToWechat();
      if (localImageCount > 0) {
        const warning = `${copied}\n\n检测到 ${localImageCount} 张本地图片在公众号中无法显示，请改用图床或素材库 URL。`;
        await showMessage(warning, '复制到公众号', 'warning');
      } else {
        await showMessage(copied, '复制到公众号', 'info');
      }
    } catch (error) {
      await showMessage(`复制失败: ${failureText(error)}`, '复制到公众号', 'error');
    }
  }

  async handleSaveAs(): Promise<void> {
    this.syncFromEditor();
    try {
      await this.session.saveAs(this.textToKeep());
    } catch (error) {
      await showMessage(`另存为失败: ${failureText(error)}`, '另存为失败', 'error');
    }
    this.afterSave();
  }
}

/** The engine's syntax options that the render settings give. */
export function syntaxOptionsOf(setting: (key: string) => unknown): Record<string, Record<string, unknown>> {
  return {
    code: {
      enhanced: setting('render.codeEnhanced'),
      lineNumbers: setting('render.codeLineNumbers'),
      wrap: setting('render.codeWrap'),
    },
    atx_heading: { slug: setting('render.headingSlug') },
  };
}
