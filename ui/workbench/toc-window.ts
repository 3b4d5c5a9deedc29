/** An outline with more entries than this holds in the page only those near its view. */
export const TOC_WINDOW_MIN = 400;
/** Screens of entries held above and below the view. */
const KEEP_SCREENS = 2;

/** Custom properties of the panel: the height of the entries left out above and below. */
const ABOVE = '--dreva-toc-above';
const BELOW = '--dreva-toc-below';

/** An entry of the outline; `el` is its element while it is in the panel. */
export interface WindowedEntry {
  el: HTMLElement | null;
}

/** A length of a computed style in px; NaN when it is none. */
const px = (value: string): number => parseFloat(value);

/**
 * Puts in the panel the elements of the outline's entries: all of a short outline, and those of a
 * long one that lie near the panel's view, two spacers of the panel standing for the height of the
 * others. The web view lays out every element it holds, and creating one costs about as much: an
 * outline of tens of thousands of headings held the page for seconds once the preview of its
 * document was built. Every entry is one line of text, so all have the height of the first.
 */
export class TocWindow<Entry extends WindowedEntry> {
  // The entries whose element is in the panel.
  private held = new Set<Entry>();
  private frame: number | null = null;
  private windowed = false;
  private readonly onMove = (): void => this.schedule();

  constructor(
    private readonly panel: HTMLElement,
    private readonly entries: () => readonly Entry[],
    private readonly create: (entry: Entry) => HTMLElement,
  ) {
    panel.addEventListener('scroll', this.onMove, { passive: true });
    panel.ownerDocument.defaultView?.addEventListener('resize', this.onMove);
  }

  /**
   * Puts the elements of the entries to hold in the panel, in order, and takes out the others;
   * after every change of the entries. An entry whose element was taken out by its owner has
   * `el` null.
   */
  update(): void {
    const entries = this.entries();
    const n = entries.length;
    const row = n > TOC_WINDOW_MIN ? this.rowHeight(entries) : NaN;
    let from = 0;
    let to = n;
    if (row > 0) {
      const screen = this.panel.clientHeight || (this.panel.ownerDocument.defaultView?.innerHeight ?? 0);
      const top = this.panel.scrollTop;
      from = Math.min(n, Math.max(0, Math.floor((top - KEEP_SCREENS * screen) / row)));
      to = Math.min(n, Math.max(from, Math.ceil((top + (1 + KEEP_SCREENS) * screen) / row)));
    }
    const hold = new Set(entries.slice(from, to));
    for (const entry of this.held) {
      if (hold.has(entry)) continue;
      entry.el?.remove();
      entry.el = null;
    }
    // From the end, each new element before the next one held: those held keep their order.
    let next: HTMLElement | null = null;
    for (let i = to - 1; i >= from; i--) {
      const entry = entries[i]!;
      if (!entry.el) {
        entry.el = this.create(entry);
        this.panel.insertBefore(entry.el, next);
      }
      next = entry.el;
    }
    this.held = hold;
    this.windowed = row > 0;
    if (this.windowed) {
      this.panel.style.setProperty(ABOVE, `${from * row}px`);
      this.panel.style.setProperty(BELOW, `${(n - to) * row}px`);
    } else {
      this.panel.style.removeProperty(ABOVE);
      this.panel.style.removeProperty(BELOW);
    }
  }

  /** Stops following the panel's scroll and the window's size. */
  destroy(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    this.panel.removeEventListener('scroll', this.onMove);
    this.panel.ownerDocument.defaultView?.removeEventListener('resize', this.onMove);
  }

  private schedule(): void {
    if (!this.windowed || this.frame !== null) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = null;
      this.update();
    });
  }

  // An entry's height from its style alone: reading its layout would lay out the whole page. The
  // first entry's element comes in for it when none is held (it stays if it is to be held).
  private rowHeight(entries: readonly Entry[]): number {
    let el: HTMLElement | null = null;
    for (const entry of this.held) if ((el = entry.el)) break;
    if (!el) {
      const first = entries[0]!;
      first.el ??= this.create(first);
      this.panel.insertBefore(first.el, this.panel.firstChild);
      this.held.add(first);
      el = first.el;
    }
    const style = getComputedStyle(el);
    return (
      px(style.lineHeight) +
      px(style.paddingTop) +
      px(style.paddingBottom) +
      px(style.borderTopWidth) +
      px(style.borderBottomWidth)
    );
  }
}
