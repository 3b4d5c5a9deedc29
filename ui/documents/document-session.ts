import { basename, dirname, joinPath } from '../core/paths';
import { piecesReadAs } from '../core/text-pieces';
import { invoke } from '../host/invoke';
import { toLocalFileUrl } from '../host/local-file-url';
import type { FileItem, FileListing } from '../workbench/sidebar';
import {
  decodeDocument,
  encodeDocument,
  fileChange,
  fingerprint,
  isMarkdownPath,
  readDocumentFile,
  seenFile,
  type DecodedDocument,
  type DocumentFileRead,
  type LineBreak,
  type SeenFile,
} from './document-file';

/** Name of a document that has no path yet. */
export const UNTITLED = 'Untitled.md';
/** What every window title ends with. */
export const TITLE_SUFFIX = ' — Dreva Markdown';
/** The mark in front of the title of an unsaved document. */
export const DIRTY_MARK = '• ';
/** The question asked before unsaved changes are dropped. */
export const DISCARD_QUESTION = '当前文档尚未保存，是否丢弃修改？';
/** Asked when the file changed on disk since it was read or saved. */
export const changedOnDiskQuestion = (path: string): string =>
  `文件“${path}”在打开后已被其他程序修改。是否用当前内容覆盖它？`;
/** Asked after the overwrite was declined. */
export const RELOAD_THEIRS_QUESTION = '是否放弃当前的修改，重新打开磁盘上的版本？（选“否”则不保存）';
/** Asked when the file is gone since it was read or saved. */
export const deletedOnDiskQuestion = (path: string): string =>
  `文件“${path}”在打开后已被删除或移走。是否重新创建它？`;
/** Shown when a file's bytes were not all UTF-8. */
export const lossyNotice = (path: string): string =>
  `文件“${path}”不是有效的 UTF-8 文本，无法识别的字节显示为“\uFFFD”。`;
/** Asked before a save replaces bytes that were not UTF-8. */
export const lossySaveQuestion = (path: string): string =>
  `文件“${path}”不是有效的 UTF-8 文本。保存会以 UTF-8 改写它，无法识别的原有字节将丢失。是否仍然保存？`;
/** Shown when a file is not text: it opens read-only. */
export const binaryNotice = (path: string): string =>
  `文件“${path}”含有二进制内容，不是文本，已以只读方式打开，不会保存到它。`;
/** The failure of a save over a file that opened read-only. */
export const binarySaveRefusal = (path: string): string =>
  `文件“${path}”是以只读方式打开的二进制文件，没有写入。可以用“另存为”保存为新文件。`;
/** The failure of a save past the file-size limit, as the host words it. */
export const tooLargeFailure = (path: string): string => `无法保存 ${path}：文件超过了系统允许的大小上限`;
/** Shown when the page came back after its process ended and the unsaved text was restored. */
export const RESTORED_NOTICE = '编辑器页面意外退出后已重新载入，未保存的内容已恢复。';

/** What the host keeps of the session besides the text, to restore it after a reload. */
export interface SessionState {
  path: string | null;
  folderRoot: string | null;
  seen: SeenFile | null;
  bom: boolean;
  lossy: boolean;
  binary: boolean;
  /** Absent in what an earlier version kept: line feeds. */
  eol?: LineBreak;
}

// A new document: UTF-8 without a byte-order mark, lines ending in line feeds.
const PLAIN_FILE: Omit<DecodedDocument, 'text'> = { bom: false, lossy: false, binary: false, eol: '\n' };

const MARKDOWN_FILTER = { name: 'Markdown', extensions: ['md', 'markdown'] };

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

async function readText(path: string): Promise<string> {
  return decodeDocument(await invoke('fs_read_text_file', { path })).text;
}

async function ask(message: string): Promise<boolean> {
  const answer = await invoke('dialog_message', {
    message,
    title: '保存',
    kind: 'warning',
    buttons: 'YesNo',
  });
  return answer === 'Yes';
}

function notice(message: string): void {
  invoke('dialog_message', { message, title: '提示', kind: 'warning' }).catch((error: unknown) =>
    console.error('[dreva-desktop] message dialog failed', error),
  );
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });

/** A text whose length is known before it is read whole: a string, or the editor's document. */
export interface DocumentText {
  readonly length: number;
  toString(): string;
}

/**
 * Whether TEXT reads as RAW. The editor's document is iterable in its lines and line breaks,
 * which are compared where they stand in RAW: an edit that keeps the length costs no joined copy
 * of the whole text. A text that cannot be read in pieces is joined (and kept so) by JOIN.
 */
function readsAs(text: string | DocumentText, raw: string, join: () => string): boolean {
  if (typeof text === 'string') return text === raw;
  if (!inPieces(text)) return join() === raw;
  return piecesReadAs(text, raw);
}

function inPieces(text: DocumentText): text is DocumentText & Iterable<string> {
  return typeof (text as Partial<Iterable<string>>)[Symbol.iterator] === 'function';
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
  // the length already tells the unsaved mark, and one that keeps it is compared line by line.
  private text: string | DocumentText = '';
  private raw = '';
  // What the file was when it was last read or written, and how its bytes decoded.
  private seen: SeenFile | null = null;
  /** The program's file-size limit in bytes (ulimit -f), or null for none. */
  fileSizeLimit: number | null = null;
  private decoded: Omit<DecodedDocument, 'text'> = PLAIN_FILE;
  // The title the host was last asked to show, and that call: most keystrokes leave it as it is.
  private sentTitle: { value: string; done: Promise<void> } | null = null;

  getPath(): string | null {
    return this.path;
  }

  getFolderRoot(): string | null {
    return this.folderRoot;
  }

  /** Whether the document is shown only: its file is not text. */
  isReadOnly(): boolean {
    return this.decoded.binary;
  }

  /** What the host keeps besides the text. */
  state(): SessionState {
    return { path: this.path, folderRoot: this.folderRoot, seen: this.seen, ...this.decoded };
  }

  /** Takes the session back as the host kept it: the text, and the file as it was last seen. */
  async restore(state: SessionState, text: string): Promise<void> {
    let raw = '';
    if (state.path !== null) {
      // The text on disk tells the unsaved mark; what was seen stays, so a change since is asked about.
      raw = await readText(state.path).catch(() => '');
    }
    this.path = state.path;
    this.folderRoot = state.folderRoot;
    this.seen = state.seen;
    this.decoded = { bom: state.bom, lossy: state.lossy, binary: state.binary, eol: state.eol ?? '\n' };
    this.raw = raw;
    this.text = text;
    this.updateDocumentBase();
    void this.refreshTitle().catch(() => {});
  }

  getText(): string {
    const text = this.text.toString();
    this.text = text;
    return text;
  }

  isDirty(): boolean {
    return this.text.length !== this.raw.length || !readsAs(this.text, this.raw, () => this.getText());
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
    this.forgetFile();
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
    this.forgetFile();
    this.updateBaseHref(chosen);
    void this.refreshTitle().catch(() => {});
    return true;
  }

  /** Reads a document, asking for one when no path is given; READ is the given path's read when it was asked for already. */
  async openDocument(path?: string, read?: Promise<DocumentFileRead>): Promise<boolean> {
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
    await this.load(chosen, read);
    return true;
  }

  private async load(path: string, read = readDocumentFile(path)): Promise<void> {
    const { bytes, seen } = await read;
    const { text, ...decoded } = decodeDocument(bytes);
    this.path = path;
    this.raw = text;
    this.text = text;
    this.seen = seen;
    this.decoded = decoded;
    this.updateDocumentBase();
    void this.refreshTitle().catch(() => {});
    if (decoded.binary) notice(binaryNotice(path));
    else if (decoded.lossy) notice(lossyNotice(path));
  }

  private forgetFile(): void {
    this.seen = null;
    this.decoded = PLAIN_FILE;
  }

  /**
   * Writes the text to its path, or asks for one when the document has none. `text` is what to
   * write when it is not the session's text (pending proposals left out); the session's own text
   * stays, unsaved while it differs.
   */
  async save(text = this.getText()): Promise<boolean> {
    const path = this.path;
    if (path === null) return this.saveAs(text);
    if (this.decoded.binary) throw new Error(binarySaveRefusal(path));
    if (this.decoded.lossy && !(await ask(lossySaveQuestion(path)))) return false;
    if (this.seen) {
      const change = fileChange(this.seen, await fingerprint(path));
      if (change === 'deleted' && !(await ask(deletedOnDiskQuestion(path)))) return false;
      if (change === 'changed' && !(await ask(changedOnDiskQuestion(path)))) {
        if (await ask(RELOAD_THEIRS_QUESTION)) await this.load(path);
        return false;
      }
    }
    await this.write(path, text, this.decoded.bom, this.decoded.eol);
    return true;
  }

  /** Asks for a path and writes the text there. */
  async saveAs(text = this.getText()): Promise<boolean> {
    const defaultPath = this.path ?? (this.folderRoot ? joinPath(this.folderRoot, UNTITLED) : UNTITLED);
    const chosen = await invoke('dialog_save', {
      options: { defaultPath, filters: [{ name: 'Markdown', extensions: ['md'] }] },
    });
    if (chosen === null) return false;
    // A new file is plain UTF-8; the same file keeps its byte-order mark. The text keeps its line breaks.
    await this.write(chosen, text, chosen === this.path && this.decoded.bom, this.decoded.eol);
    return true;
  }

  private async write(path: string, text: string, bom: boolean, eol: LineBreak): Promise<void> {
    const bytes = encodeDocument(text, bom, eol);
    // Past the limit the bytes could not even reach the host: the save fails as the host's would.
    if (this.fileSizeLimit !== null && bytes.length > this.fileSizeLimit)
      throw new Error(tooLargeFailure(path));
    await invoke('fs_write_text_file', { path, data: bytes });
    const seen = seenFile(bytes, await fingerprint(path).catch(() => ({ exists: false })));
    this.path = path;
    this.raw = text;
    this.seen = seen;
    this.decoded = { bom, lossy: false, binary: false, eol };
    this.updateDocumentBase();
    void this.refreshTitle().catch(() => {});
  }

  /** The window title: the unsaved mark, the document's or folder's name, the product name. */
  title(): string {
    const name = this.path
      ? basename(this.path)
      : this.folderRoot
        ? basename(normalizePath(this.folderRoot)) + '/'
        : UNTITLED;
    // A name may hold line breaks and other control characters; a title is one line.
    return (this.isDirty() ? DIRTY_MARK : '') + name.replace(/[\u0000-\u001f\u007f]+/g, ' ') + TITLE_SUFFIX;
  }

  /**
   * Sets the window title; the host is called only when the title's text changed. Resolves once
   * the window shows the title, also when an earlier call is still setting the same one.
   */
  refreshTitle(): Promise<void> {
    const value = this.title();
    if (this.sentTitle?.value === value) return this.sentTitle.done;
    const done = invoke('window_set_title', { value }).then(() => {});
    const sent = { value, done };
    this.sentTitle = sent;
    // The window kept its old title: the next refresh asks again.
    done.catch(() => {
      if (this.sentTitle === sent) this.sentTitle = null;
    });
    return done;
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

  /**
   * The workspace's Markdown files, sorted by path, with their time and summary, and the folders
   * below it that could not be read. Only a workspace folder that cannot be read fails the listing.
   */
  async listWorkspaceFiles(): Promise<FileListing> {
    const root = this.folderRoot;
    if (root === null) return { items: [], unreadable: [] };
    const paths: string[] = [];
    const unreadable: string[] = [];
    await this.collectMarkdownFiles(root, paths, unreadable);
    const sorted = sortedPaths(paths);
    const items: FileItem[] = new Array<FileItem>(sorted.length);
    // A few files at a time: each asks the host twice, and one after the other a folder of 5,000
    // notes kept the sidebar on its loading line for 12 s. The list keeps the sorted order.
    let next = 0;
    const gather = async (): Promise<void> => {
      while (next < sorted.length) {
        const i = next++;
        items[i] = await fileItem(root, sorted[i]!);
      }
    };
    await Promise.all(Array.from({ length: Math.min(METADATA_READS, sorted.length) }, gather));
    return { items, unreadable: sortedPaths(unreadable).map((folder) => relativeToRoot(root, folder)) };
  }

  /**
   * Appends the Markdown files below a folder, depth first; links are neither folders nor files.
   * A folder below it that cannot be read is appended to `unreadable` and left out; the folder
   * itself failing rejects.
   */
  async collectMarkdownFiles(folder: string, list: string[], unreadable: string[]): Promise<void> {
    const entries = await invoke('fs_read_dir', { path: folder });
    for (const entry of entries) {
      if (entry.name.startsWith('.') || entry.name === 'node_modules') continue;
      const full = joinPath(folder, entry.name);
      if (entry.isSymlink) continue;
      if (entry.isDirectory) {
        try {
          await this.collectMarkdownFiles(full, list, unreadable);
        } catch (error) {
          console.warn('[dreva-desktop] skip folder', full, error);
          unreadable.push(full);
        }
      } else if (entry.isFile && isMarkdownPath(entry.name)) {
        list.push(full);
      }
    }
  }
}

// How many files of a listing have their time and summary read at once.
const METADATA_READS = 8;

/** A listed file with its time and summary; what cannot be read of them stays empty. */
async function fileItem(root: string, path: string): Promise<FileItem> {
  let updateTime = '';
  let summary = '';
  try {
    const { mtime } = await invoke('fs_stat', { path });
    if (mtime !== null && mtime !== undefined) updateTime = new Date(mtime).toLocaleString();
    summary = fileSummary(await readText(path));
  } catch (error) {
    console.warn('[dreva-desktop] skip file meta', path, error);
  }
  return { id: path, title: relativeToRoot(root, path), updateTime, summary };
}

/** The paths in collation order; equal ones keep their order. */
function sortedPaths(paths: readonly string[]): string[] {
  return paths
    .map((path, i) => ({ path, i }))
    .sort((a, b) => collator.compare(a.path, b.path) || a.i - b.i)
    .map(({ path }) => path);
}

function singlePath(answer: string | string[] | null): string | null {
  return typeof answer === 'string' ? answer : null;
}
