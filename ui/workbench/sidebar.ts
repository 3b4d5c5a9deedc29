import { createEl, createTextEl } from '../core/create-el';
import type { EventBus } from '../core/event-bus';
import type { TocItem } from '../core/events';
import { showDirectionalControls } from '../core/shown-text';
import { TocWindow } from './toc-window';

/** One Markdown file of the open folder as the sidebar lists it. */
export interface FileItem {
  /** The file's full path; it identifies the item. */
  id: string;
  /** Path relative to the folder. */
  title: string;
  updateTime: string;
  summary: string;
}

/** What a file source answers: the files, and the folders below the open one that could not be read. */
export interface FileListing {
  items: FileItem[];
  /** The folders left out, as paths relative to the open folder. */
  unreadable: string[];
}

/** The line naming the folders that were left out of the list. */
export const unreadableFoldersText = (folders: readonly string[]): string =>
  `无法读取的文件夹：${folders.join('、')}`;

/**
 * What a file click answers: nothing (the file counts as opened), or whether it was opened, at once
 * or later. A declined discard question or a failed read answers false and leaves the mark as it was.
 */
export type FileClickResult = void | boolean | Promise<boolean | void>;

/** Options of the sidebar; without `fetchFiles` it shows the outline only. */
export interface SidebarOptions {
  fetchFiles?: () => Promise<FileListing>;
  onFileClick?: (id: string) => FileClickResult;
  /** Widest the resizer may make the sidebar, in px. */
  maxWidth?: number;
  /** Runs work once the next frame has been painted (tests run it at once). */
  afterFrame?: (run: () => void) => void;
}

// In the second frame's callbacks: the web view may paint the first frame after tasks posted
// from its callbacks have run.
const afterNextFrame = (run: () => void): void => {
  requestAnimationFrame(() => requestAnimationFrame(run));
};

/** An outline entry and the heading it shows; its element while it is in the panel. */
interface TocEntry {
  el: HTMLElement | null;
  text: string;
  level: number;
  id: string;
}

/** The two tabs of the sidebar. */
export type SidebarTab = 'file' | 'toc';

const LOADING_TEXT = '加载中...';
const ERROR_TEXT = '加载失败';
const EMPTY_TOC_TEXT = '暂无大纲';

const ENTRY_SELECTOR = '.dreva-file-item, .dreva-toc-item';

/** An entry that the keyboard reaches with Tab and opens with Enter or Space. */
function keyboardEntry(el: HTMLElement): HTMLElement {
  el.tabIndex = 0;
  el.setAttribute('role', 'button');
  return el;
}

/** Left padding in px of an outline entry of a heading level. */
export function tocIndent(level: number): number {
  return (level - 1) * 12 + 16;
}

/** The column left of the editor: the open folder's Markdown files and the document's outline. */
export class Sidebar {
  private readonly mount: HTMLElement;
  private readonly eventBus: EventBus;
  private readonly options: SidebarOptions;
  private readonly tabs: HTMLElement;
  private readonly tabButtons: Record<SidebarTab, HTMLButtonElement>;
  private readonly filePanel: HTMLElement;
  private readonly tocPanel: HTMLElement;
  private readonly offs: (() => void)[] = [];
  private activeFileId: string | undefined;
  // The path of each listed file by its entry's position. An entry's attribute holds only the
  // position: a document's stylesheet can match attribute values, and a path is no business of it.
  private filePaths: string[] = [];
  private tocEntries: TocEntry[] = [];
  private readonly tocWindow: TocWindow<TocEntry>;
  // The outline shown: the renderer hands the same list again after an edit that changed no
  // heading, and a long outline is not walked for that.
  private shownToc: readonly TocItem[] | null = null;
  // The newest outline waiting for the frame after the render that brought it.
  private pendingToc: readonly TocItem[] | null = null;
  private destroyed = false;
  // Counts marks and clicks, so a click whose open answers late cannot undo a newer mark.
  private markCount = 0;

  constructor(mount: HTMLElement, eventBus: EventBus, options: SidebarOptions = {}) {
    this.mount = mount;
    this.eventBus = eventBus;
    this.options = options;

    this.tabs = createEl('div', 'dreva-sidebar-tabs');
    this.tabButtons = {
      file: createTextEl('button', 'dreva-sidebar-tab', '文件'),
      toc: createTextEl('button', 'dreva-sidebar-tab', '大纲'),
    };
    for (const tab of ['file', 'toc'] as const) {
      const button = this.tabButtons[tab];
      button.type = 'button';
      button.addEventListener('click', () => this.switchTab(tab));
      this.tabs.append(button);
    }
    const panels = createEl('div', 'dreva-sidebar-panels');
    this.filePanel = createEl('div', 'dreva-sidebar-panel dreva-sidebar-file');
    this.tocPanel = createEl('div', 'dreva-sidebar-panel dreva-sidebar-toc');
    panels.append(this.filePanel, this.tocPanel);
    this.filePanel.addEventListener('click', this.onFilePanelClick);
    this.tocPanel.addEventListener('click', this.onTocClick);
    this.filePanel.addEventListener('keydown', this.onEntryKey);
    this.tocPanel.addEventListener('keydown', this.onEntryKey);
    this.tocWindow = new TocWindow(
      this.tocPanel,
      () => this.tocEntries,
      (entry) => this.tocElement(entry),
    );

    mount.replaceChildren();
    if (options.fetchFiles) {
      mount.append(this.tabs);
    } else {
      this.tabs.hidden = true;
    }
    mount.append(panels);

    this.switchTab(options.fetchFiles ? 'file' : 'toc');
    if (options.fetchFiles) void this.loadFiles();
    this.offs.push(
      eventBus.on('preview:rendered', (event) => {
        if (!event.toc) return;
        if (this.tocEntries.length === 0) {
          this.renderToc(event.toc);
          return;
        }
        // A keystroke's outline change waits for the frame that shows the preview's new blocks:
        // the web view lays out one changed subtree on its own but the whole window when the
        // preview and the outline are both pending, and reading layout here to settle the
        // preview first made every keystroke in a heading pay the preview's layout in the event.
        const waiting = this.pendingToc !== null;
        this.pendingToc = event.toc;
        if (waiting) return;
        (this.options.afterFrame ?? afterNextFrame)(() => {
          const toc = this.pendingToc;
          this.pendingToc = null;
          if (toc && !this.destroyed) this.renderToc(toc);
        });
      }),
    );
  }

  /** Shows one tab's panel and marks its button. */
  switchTab(tab: SidebarTab): void {
    this.tabButtons.file.classList.toggle('is-active', tab === 'file');
    this.tabButtons.toc.classList.toggle('is-active', tab === 'toc');
    this.filePanel.style.display = tab === 'file' ? '' : 'none';
    this.tocPanel.style.display = tab === 'toc' ? '' : 'none';
    if (tab === 'toc') this.tocWindow.update();
  }

  /** Loads the file list once: a loading line, then the list or "加载失败". */
  async loadFiles(): Promise<void> {
    const fetchFiles = this.options.fetchFiles;
    if (!fetchFiles) return;
    this.filePanel.replaceChildren(createTextEl('div', 'dreva-sidebar-loading', LOADING_TEXT));
    let listing: FileListing;
    try {
      listing = await fetchFiles();
    } catch {
      this.filePanel.replaceChildren(createTextEl('div', 'dreva-sidebar-error', ERROR_TEXT));
      return;
    }
    this.renderFiles(listing.items, listing.unreadable);
  }

  /**
   * Replaces the file panel's content with one entry per item, after a line naming the folders
   * that could not be read; every text is shown as plain text, names with their directional
   * controls written out.
   */
  renderFiles(items: readonly FileItem[], unreadable: readonly string[] = []): void {
    this.filePaths = items.map((item) => item.id);
    const entries = items.map((item, i) => {
      const entry = keyboardEntry(createEl('div', 'dreva-file-item'));
      entry.dataset.fileId = String(i);
      const top = createEl('div', 'dreva-file-top');
      top.append(
        createTextEl('div', 'dreva-file-title', showDirectionalControls(item.title)),
        createTextEl('div', 'dreva-file-time', item.updateTime),
      );
      entry.append(top, createTextEl('div', 'dreva-file-summary', item.summary));
      return entry;
    });
    const left = unreadable.length
      ? [
          createTextEl(
            'div',
            'dreva-sidebar-unreadable',
            unreadableFoldersText(unreadable.map(showDirectionalControls)),
          ),
        ]
      : [];
    this.filePanel.replaceChildren(...left, ...entries);
    this.markActive();
  }

  /** Shows one flat entry per heading, indented by level, in place of the outline shown so far. */
  renderToc(items: readonly TocItem[]): void {
    if (items === this.shownToc) return;
    this.shownToc = items;
    if (items.length === 0) {
      this.tocEntries = [];
      this.tocPanel.replaceChildren(createTextEl('div', 'dreva-sidebar-empty', EMPTY_TOC_TEXT));
      this.tocWindow.update();
      return;
    }
    const next: TocItem[] = [];
    const walk = (list: readonly TocItem[]) => {
      for (const item of list) {
        next.push(item);
        walk(item.children);
      }
    };
    walk(items);
    if (this.tocEntries.length === 0) this.tocPanel.replaceChildren();
    // Every render brings a new outline, but a keystroke changes one entry at most: the entries of the
    // unchanged head and tail stay in place, so a long outline costs no restyle and no layout.
    const old = this.tocEntries;
    const same = (entry: TocEntry, item: TocItem) => entry.text === item.text && entry.level === item.level;
    let head = 0;
    while (head < old.length && head < next.length && same(old[head]!, next[head]!)) head++;
    let tail = 0;
    while (
      tail < old.length - head &&
      tail < next.length - head &&
      same(old[old.length - 1 - tail]!, next[next.length - 1 - tail]!)
    ) {
      tail++;
    }
    const middle = next
      .slice(head, next.length - tail)
      .map((item): TocEntry => ({ el: null, text: item.text, level: item.level, id: item.id }));
    // The web view lays out one changed subtree on its own, but the whole window when two are
    // pending at the next frame: should the preview have changed again since its frame, the read
    // settles its layout first (it costs nothing when the preview is laid out).
    if (old.length > 0 && (middle.length > 0 || head + tail < old.length)) void this.tocPanel.offsetHeight;
    for (const entry of old.slice(head, old.length - tail)) {
      entry.el?.remove();
      entry.el = null;
    }
    this.tocEntries = [...old.slice(0, head), ...middle, ...old.slice(old.length - tail)];
    // An entry kept in place may stand for a heading whose id changed (a repeated heading's number).
    next.forEach((item, i) => (this.tocEntries[i]!.id = item.id));
    // The window puts the new entries' elements in the panel, those near its view of a long outline.
    this.tocWindow.update();
  }

  private tocElement(entry: TocEntry): HTMLElement {
    const el = keyboardEntry(createTextEl('div', 'dreva-toc-item', showDirectionalControls(entry.text)));
    // The attribute, not the element's style object: an entry's style object is one more object
    // for each entry in the panel.
    el.setAttribute('style', `padding-left: ${tocIndent(entry.level)}px;`);
    return el;
  }

  // One listener on the panel takes the clicks of all entries, which come and go as it scrolls.
  private readonly onTocClick = (event: Event): void => {
    const el = (event.target as Element | null)?.closest('.dreva-toc-item');
    const entry = el ? this.tocEntries.find((e) => e.el === el) : undefined;
    if (entry) this.eventBus.emit('sidebar:toc-click', { id: entry.id });
  };

  // Enter or Space opens the focused entry as a click does; the arrows move to the entry beside it.
  private readonly onEntryKey = (event: KeyboardEvent): void => {
    const el = event.target as HTMLElement;
    if (!el.matches(ENTRY_SELECTOR) || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      if (el.matches('.dreva-toc-item')) this.onTocClick(event);
      else this.onFilePanelClick(event);
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      let next = event.key === 'ArrowDown' ? el.nextElementSibling : el.previousElementSibling;
      while (next && !next.matches(ENTRY_SELECTOR)) {
        next = event.key === 'ArrowDown' ? next.nextElementSibling : next.previousElementSibling;
      }
      (next as HTMLElement | null)?.focus();
    }
  };

  /** Marks the file of an id as the active one (also before the list has arrived). */
  setActiveFile(id: string | undefined): void {
    this.markCount++;
    this.activeFileId = id;
    this.markActive();
  }

  /** The id of the file marked active. */
  getActiveFile(): string | undefined {
    return this.activeFileId;
  }

  /** Releases the bus listeners. */
  destroy(): void {
    this.destroyed = true;
    for (const off of this.offs.splice(0)) off();
    this.tocWindow.destroy();
  }

  private markActive(): void {
    for (const entry of this.filePanel.querySelectorAll<HTMLElement>('.dreva-file-item')) {
      entry.classList.toggle(
        'is-active',
        this.activeFileId !== undefined && this.pathOf(entry) === this.activeFileId,
      );
    }
  }

  private pathOf(entry: HTMLElement): string | undefined {
    const at = entry.dataset.fileId;
    return at === undefined ? undefined : this.filePaths[Number(at)];
  }

  private readonly onFilePanelClick = (event: Event): void => {
    const entry = (event.target as Element | null)?.closest<HTMLElement>('.dreva-file-item');
    if (!entry || !this.filePanel.contains(entry)) return;
    const id = this.pathOf(entry);
    if (id === undefined) return;
    const onFileClick = this.options.onFileClick;
    if (!onFileClick) {
      this.setActiveFile(id);
      return;
    }
    const ticket = ++this.markCount;
    const mark = (opened: boolean | void) => {
      if (opened !== false && ticket === this.markCount) this.setActiveFile(id);
    };
    const result = onFileClick(id);
    if (result instanceof Promise) {
      result.then(mark, () => undefined);
    } else {
      mark(result);
    }
  };
}
