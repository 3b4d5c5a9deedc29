import { basename, dirname, joinPath } from '../core/paths';
import { invoke } from '../host/invoke';
import { toLocalFileUrl } from '../host/local-file-url';

/** One Markdown file of the open folder, as the sidebar lists it. */
export interface FileItem {
  id: string;
  title: string;
  updateTime: string;
  summary: string;
}

/** Name of a document that has no path yet. */
export const UNTITLED = 'Untitled.md';
/** What every window title ends with. */
export const TITLE_SUFFIX = ' — Dreva Markdown';
/** The mark in front of the title of an unsaved document. */
export const DIRTY_MARK = '• ';
/** The question asked before unsaved changes are dropped. */
export const DISCARD_QUESTION = '当前文档尚未保存，是否丢弃修改？';

const MARKDOWN_FILTER = { name: 'Markdown', extensions: ['md', 'markdown'] };

/** Whether a path or name ends in ".md" or ".markdown", in any letter case. */
export function isMarkdownPath(path: string): boolean {
  return /\.(md|markdown)$/i.test(path);
}

/** A path with "/" separators and no trailing "/". */
export function normalizePath(path: string): string {
  return path.replace(/\\/g, '/').replace(/\/+$/, '');
}

/** The path below the root, "/"-separated; the file's name when it is not below the root. */
export function relativeToRoot(root: string, path: string): string {
  const r = normalizePath(root);
  const p = normalizePath(path);
  return p.startsWith(r + '/') ? p.slice(r.length + 1) : basename(p);
}

/** The first non-blank line without its heading marks, cut to 80 code units. */
export function fileSummary(text: string): string {
  for (const line of text.split('\n')) {
    const trimmed = line.trim();
    if (trimmed === '') continue;
    return trimmed.replace(/^#+\s*/, '').slice(0, 80);
  }
  return '';
}

const decoder = new TextDecoder('utf-8');
const encoder = new TextEncoder();

async function readText(path: string): Promise<string> {
  // The decoder drops a leading byte-order mark and turns bytes that are not UTF-8 into U+FFFD.
  return decoder.decode(await invoke('fs_read_text_file', { path }));
}

async function writeText(path: string, text: string): Promise<void> {
  await invoke('fs_write_text_file', { path, data: encoder.encode(text) });
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });

/** A text whose length is known before it is read whole: a string, or the editor's document. */
export interface DocumentText {
  readonly length: number;
  toString(): string;
}

/**
 * The one document of the window and the optional workspace folder. Every operation changes its
 * fields only after its question, dialog and file operation have answered, so a failed or cancelled
 * one leaves the session as it was.
 */
export class DocumentSession {
  private path: string | null = null;
  private folderRoot: string | null = null;
  // The editor's document is joined into one string only when it is read; a keystroke that changes
  // the length already tells the unsaved mark.
  private text: string | DocumentText = '';
  private raw = '';

  getPath(): string | null {
    return this.path;
  }

  getFolderRoot(): string | null {
    return this.folderRoot;
  }

  getText(): string {
    const text = this.text.toString();
    this.text = text;
    return text;
  }

  isDirty(): boolean {
    return this.text.length !== this.raw.length || this.getText() !== this.raw;
  }

  /** Takes the editor's text and updates the title's unsaved mark. */
  setText(text: string | DocumentText): void {
    this.text = text;
    void this.refreshTitle().catch(() => {});
  }

  /** True when nothing is lost or the user agrees to drop the changes. */
  async confirmDiscard(): Promise<boolean> {
    if (!this.isDirty()) return true;
    const answer = await invoke('dialog_message', {
      message: DISCARD_QUESTION,
      title: '未保存的更改',
      kind: 'warning',
      buttons: 'YesNo',
    });
    return answer === 'Yes';
  }

  /** A fresh unsaved document; the open folder is closed too. */
  async newDocument(): Promise<boolean> {
    if (!(await this.confirmDiscard())) return false;
    this.path = null;
    this.folderRoot = null;
    this.raw = '';
    this.text = '';
    this.updateBaseHref(null);
    void this.refreshTitle().catch(() => {});
    return true;
  }

  /** Opens a folder as the workspace, asking for one when none is given. */
  async openFolder(folder?: string): Promise<boolean> {
    if (!(await this.confirmDiscard())) return false;
    const chosen =
      folder ?? singlePath(await invoke('dialog_open', { options: { multiple: false, directory: true } }));
    if (chosen === null) return false;
    this.folderRoot = chosen;
    this.path = null;
    this.raw = '';
    this.text = '';
    this.updateBaseHref(chosen);
    void this.refreshTitle().catch(() => {});
    return true;
  }

  /** Reads a document, asking for one when no path is given. */
  async openDocument(path?: string): Promise<boolean> {
    if (!(await this.confirmDiscard())) return false;
    const chosen =
      path ??
      singlePath(
        await invoke('dialog_open', {
          options: {
            multiple: false,
            directory: false,
            ...(this.folderRoot ? { defaultPath: this.folderRoot } : {}),
            filters: [MARKDOWN_FILTER],
          },
        }),
      );
    if (chosen === null) return false;
    const content = await readText(chosen);
    this.path = chosen;
    this.raw = content;
    this.text = content;
    this.updateDocumentBase();
    void this.refreshTitle().catch(() => {});
    return true;
  }

  /** Writes the text to its path, or asks for one when the document has none. */
  async save(): Promise<boolean> {
    if (this.path === null) return this.saveAs();
    const text = this.getText();
    await writeText(this.path, text);
    this.raw = text;
    this.updateDocumentBase();
    void this.refreshTitle().catch(() => {});
    return true;
  }

  /** Asks for a path and writes the text there. */
  async saveAs(): Promise<boolean> {
    const defaultPath = this.path ?? (this.folderRoot ? joinPath(this.folderRoot, UNTITLED) : UNTITLED);
    const chosen = await invoke('dialog_save', {
      options: { defaultPath, filters: [{ name: 'Markdown', extensions: ['md'] }] },
    });
    if (chosen === null) return false;
    const text = this.getText();
    await writeText(chosen, text);
    this.path = chosen;
    this.raw = text;
    this.updateDocumentBase();
    void this.refreshTitle().catch(() => {});
    return true;
  }

  /** The window title: the unsaved mark, the document's or folder's name, the product name. */
  title(): string {
    const name = this.path
      ? basename(this.path)
      : this.folderRoot
        ? basename(normalizePath(this.folderRoot)) + '/'
        : UNTITLED;
    return (this.isDirty() ? DIRTY_MARK : '') + name + TITLE_SUFFIX;
  }

  /** Sets the window title. */
  async refreshTitle(): Promise<void> {
    await invoke('window_set_title', { value: this.title() });
  }

  private updateDocumentBase(): void {
    this.updateBaseHref(this.folderRoot ?? (this.path ? dirname(this.path) : null));
  }

  /** Points the page's base address at a folder (relative images resolve there), or removes it. */
  updateBaseHref(folder: string | null): void {
    let base = document.querySelector('base');
    if (!base) {
      base = document.createElement('base');
      document.head.prepend(base);
    }
    if (!folder) {
      base.removeAttribute('href');
      return;
    }
    const url = toLocalFileUrl(normalizePath(folder));
    base.setAttribute('href', url.endsWith('/') ? url : url + '/');
  }

  /** The workspace's Markdown files, sorted by path, with their time and summary. */
  async listWorkspaceFiles(): Promise<FileItem[]> {
    const root = this.folderRoot;
    if (root === null) return [];
    const paths: string[] = [];
    await this.collectMarkdownFiles(root, paths);
    const sorted = paths
      .map((path, i) => ({ path, i }))
      .sort((a, b) => collator.compare(a.path, b.path) || a.i - b.i);
    const items: FileItem[] = [];
    for (const { path } of sorted) {
      let updateTime = '';
      let summary = '';
      try {
        const { mtime } = await invoke('fs_stat', { path });
        if (mtime !== null && mtime !== undefined) updateTime = new Date(mtime).toLocaleString();
        summary = fileSummary(await readText(path));
      } catch (error) {
        console.warn('[dreva-desktop] skip file meta', path, error);
      }
      items.push({ id: path, title: relativeToRoot(root, path), updateTime, summary });
    }
    return items;
  }

  /** Appends the Markdown files below a folder, depth first; links are neither folders nor files. */
  async collectMarkdownFiles(folder: string, list: string[]): Promise<void> {
    const entries = await invoke('fs_read_dir', { path: folder });
    for (const entry of entries) {
      if (entry.name.startsWith('.') || entry.name === 'node_modules') continue;
      const full = joinPath(folder, entry.name);
      if (entry.isSymlink) continue;
      if (entry.isDirectory) await this.collectMarkdownFiles(full, list);
      else if (entry.isFile && isMarkdownPath(entry.name)) list.push(full);
    }
  }
}

function singlePath(answer: string | string[] | null): string | null {
  return typeof answer === 'string' ? answer : null;
}
