import { createEl } from '../core/create-el';
import type { EventBus } from '../core/event-bus';
import type { BusEvents, LayoutMode } from '../core/events';
import { debounce, type Debounced } from '../preview/debounce';

/** Delay of the count after the latest change. */
export const COUNT_DELAY_MS = 200;
/** Length of the refresh icon's turn. */
export const REFRESH_TURN_MS = 500;

const NO_RENDER_TIME = '无';

function outlineIcon(paths: string): string {
  return (
    '<svg class="dreva-icon" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" ' +
    `stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${paths}</svg>`
  );
}

const ICONS = {
  sidebar: outlineIcon('<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M9 4v16"/>'),
  edit: outlineIcon(
    '<path d="M11 4H5a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2h13a2 2 0 0 0 2-2v-6"/><path d="M18.5 2.5a2.1 2.1 0 0 1 3 3L12 15l-4 1 1-4z"/>',
  ),
  preview: outlineIcon(
    '<path d="M1 12s4-7 11-7 11 7 11 7-4 7-11 7S1 12 1 12z"/><circle cx="12" cy="12" r="3"/>',
  ),
  split: outlineIcon('<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M12 4v16"/>'),
  refresh: outlineIcon(
    '<path d="M21 12a9 9 0 0 1-15.5 6.2"/><path d="M3 12A9 9 0 0 1 18.5 5.8"/><path d="M18 2v4h-4"/><path d="M6 22v-4h4"/>',
  ),
};

// Tab, line feed, vertical tab, form feed, carriage return, space and the Unicode spaces.
function isWhiteSpace(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/**
 * Words of a text: each ideograph counts one, and each blank-separated token holding anything else
 * one more. One pass over the code units: splitting a long document into tokens made a task of
 * hundreds of milliseconds after each pause in typing.
 */
export function countWords(text: string): number {
  let words = 0;
  let other = false; // the current token holds something other than ideographs
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (isWhiteSpace(code)) {
      if (other) words++;
      other = false;
    } else if (code >= 0x4e00 && code <= 0x9fa5) {
      words++;
    } else {
      other = true;
    }
  }
  return other ? words + 1 : words;
}

/** The editor's document: a tree whose leaves hold whole lines. */
type DocumentTree = NonNullable<BusEvents['editor:change']['doc']>;

// Words per leaf of the editor's document. An edit makes a new tree that shares every leaf it did
// not touch, so a count after typing reads only the changed leaves instead of the whole text.
const leafWords = new WeakMap<DocumentTree, number>();

/**
 * The words of a document tree, as countWords gives them for its text: a leaf ends at a line
 * end and a line feed ends a token, so the leaves' counts add up to the whole text's.
 */
export function countDocumentWords(doc: DocumentTree): number {
  if (doc.children) {
    let words = 0;
    for (const child of doc.children) words += countDocumentWords(child);
    return words;
  }
  let words = leafWords.get(doc);
  if (words === undefined) {
    // Line by line, as the leaf keeps them: its text joined was a copy of the whole document.
    words = 0;
    for (const line of doc.iterLines()) words += countWords(line);
    leafWords.set(doc, words);
  }
  return words;
}

/** The count line of a text: words and UTF-16 code units. */
export function formatCount(text: string): string {
  return countLine(countWords(text), text.length);
}

function countLine(words: number, chars: number): string {
  return `${words} 词 · ${chars} 字符`;
}

/** The render-time line of a preview render. */
export function formatRenderTime(
  event: Pick<BusEvents['preview:rendered'], 'partial' | 'incrementalRenderMs' | 'fullRenderMs'>,
): string {
  const ms = event.partial ? event.incrementalRenderMs : event.fullRenderMs;
  if (ms === undefined || ms === null) return NO_RENDER_TIME;
  return `${event.partial ? '增量' : '全量'} ${ms.toFixed(1)}ms`;
}

/** The row under the editor: sidebar switch, layout buttons, counts, refresh and (debug) render time. */
export class Statusbar {
  private readonly mount: HTMLElement;
  private readonly eventBus: EventBus;
  private readonly debug: boolean;
  private readonly offs: (() => void)[] = [];
  private readonly leftEl: HTMLElement;
  private readonly rightEl: HTMLElement;
  private readonly countEl: HTMLElement;
  private readonly perfEl: HTMLElement | undefined;
  private readonly sidebarButton: HTMLButtonElement;
  private readonly layoutButtons: Record<LayoutMode, HTMLButtonElement>;
  private readonly refreshButton: HTMLButtonElement;
  private readonly debouncedUpdateStats: Debounced<[BusEvents['editor:change']]>;
  private sidebarVisible = true;
  private layoutMode: string = 'split';
  private refreshTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(mount: HTMLElement, eventBus: EventBus, debug?: boolean) {
    this.mount = mount;
    this.eventBus = eventBus;
    this.debug = debug === true;
    mount.classList.add('dreva-statusbar');

    this.sidebarButton = this.button('切换侧边栏', ICONS.sidebar);
    this.layoutButtons = {
      edit: this.button('纯编辑模式', ICONS.edit),
      preview: this.button('纯预览模式', ICONS.preview),
      split: this.button('双栏模式', ICONS.split),
    };
    this.sidebarButton.classList.add('is-active');
    this.layoutButtons.split.classList.add('is-active');
    this.leftEl = createEl('div', 'dreva-statusbar-left');
    this.leftEl.append(
      this.sidebarButton,
      this.layoutButtons.edit,
      this.layoutButtons.preview,
      this.layoutButtons.split,
    );

    this.rightEl = createEl('div', 'dreva-statusbar-right');
    this.countEl = createEl('div', 'dreva-statusbar-count');
    this.refreshButton = this.button('强制全量刷新渲染', ICONS.refresh);
    this.rightEl.append(this.countEl, this.refreshButton);
    if (this.debug) {
      this.perfEl = createEl('div', 'dreva-statusbar-perf');
      this.perfEl.textContent = NO_RENDER_TIME;
      this.rightEl.append(this.perfEl);
    }
    mount.append(this.leftEl, this.rightEl);

    this.sidebarButton.addEventListener('click', () => {
      this.sidebarVisible = !this.sidebarVisible;
      this.eventBus.emit('dreva:sidebar', { show: this.sidebarVisible });
      this.sidebarButton.classList.toggle('is-active', this.sidebarVisible);
    });
    for (const mode of ['edit', 'preview', 'split'] as const) {
      this.layoutButtons[mode].addEventListener('click', () => {
        if (this.layoutMode !== mode) this.eventBus.emit('dreva:layout', { mode });
      });
    }
    this.refreshButton.addEventListener('click', () => this.refresh());

    // The change is kept, not its text: the count after the typing pauses reads the document's
    // tree, and the text (which the editor joins on demand) only when a change comes without it.
    this.debouncedUpdateStats = debounce((change: BusEvents['editor:change']) => {
      this.countEl.textContent = change.doc
        ? countLine(countDocumentWords(change.doc), change.doc.length)
        : formatCount(change.markdown);
    }, COUNT_DELAY_MS);
    this.offs.push(
      eventBus.on('editor:change', (event) => this.debouncedUpdateStats(event)),
      eventBus.on('dreva:layout', (event) => this.showLayout(event.mode)),
      eventBus.on('dreva:sidebar', (event) => {
        this.sidebarVisible = event.show;
        this.sidebarButton.classList.toggle('is-active', event.show);
      }),
    );
    if (this.debug) {
      this.offs.push(
        eventBus.on('preview:rendered', (event) => {
          this.perfEl!.textContent = formatRenderTime(event);
        }),
      );
    }
  }

  /** Stops both timers and releases the bus listeners; the DOM stays with the shell's tree. */
  destroy(): void {
    clearTimeout(this.refreshTimer);
    this.refreshTimer = undefined;
    this.debouncedUpdateStats.cancel();
    for (const off of this.offs.splice(0)) off();
  }

  private button(title: string, icon: string): HTMLButtonElement {
    const button = createEl('button', 'dreva-statusbar-btn', { type: 'button', title });
    // Constant markup of this module, never document text.
    button.innerHTML = icon;
    return button;
  }

  // Any mode the bar does not know marks the both-panes button, as the divider lays it out as split.
  private showLayout(mode: string): void {
    this.layoutMode = mode;
    const shown: LayoutMode = mode === 'edit' || mode === 'preview' ? mode : 'split';
    for (const key of ['edit', 'preview', 'split'] as const) {
      this.layoutButtons[key].classList.toggle('is-active', key === shown);
    }
  }

  private refresh(): void {
    this.eventBus.emit('preview:force-refresh', {});
    const icon = this.refreshButton.querySelector<SVGElement>('svg');
    if (!icon) return;
    const restarting = this.refreshTimer !== undefined;
    clearTimeout(this.refreshTimer);
    if (!restarting) {
      icon.style.transition = 'transform 0.5s ease';
      icon.style.transform = 'rotate(360deg)';
    }
    this.refreshTimer = setTimeout(() => {
      this.refreshTimer = undefined;
      icon.style.transition = 'none';
      icon.style.transform = 'rotate(0deg)';
    }, REFRESH_TURN_MS);
  }
}
