import type { EventBus } from '../core/event-bus';
import { addDomListener, releaseAll } from './dom-listener';

/** Attribute of a top-level block of the preview kept out of the layout, far from the view. */
export const OFFSCREEN_ATTR = 'data-dreva-offscreen';
/** Class of a scroller while some of its blocks are out of the layout. */
export const OFFSCREEN_CLASS = 'dreva-offscreen-scroller';
/** Custom properties of the scroller: the height of the blocks left out above and below. */
const ABOVE = '--dreva-offscreen-above';
const BELOW = '--dreva-offscreen-below';
/** A preview with fewer top-level blocks keeps them all laid out. */
export const OFFSCREEN_MIN_BLOCKS = 600;
/** Screens laid out above and below the view after it moved. */
const KEEP_SCREENS = 3;
/** How close (in screens) the view may come to the edge of what is laid out before it moves. */
const EDGE_SCREENS = 1;
/** Height and gap of a block that was never laid out, while none was measured. */
const GUESS_HEIGHT = 24;

// A block's border-box height and the space between the block before it (or the content's top)
// and its own top, as last laid out.
interface Size {
  gap: number;
  height: number;
}

// Positions FROM up to TO of the content's children.
interface Run {
  from: number;
  to: number;
}

// The space above a block never laid out whose neighbour above is out of the layout: the two
// margins between them, collapsed as the layout would.
function marginGap(el: Element): number {
  const prev = el.previousElementSibling;
  const top = parseFloat(getComputedStyle(el).marginTop) || 0;
  const bottom = prev ? parseFloat(getComputedStyle(prev).marginBottom) || 0 : 0;
  return Math.max(0, top, bottom) + Math.min(0, top, bottom);
}

const registry = new WeakMap<Element, OffscreenBlocks>();

/**
 * Keeps the children of a long list (the top-level blocks of the preview, the outline's entries)
 * that lie far from the view out of the layout: laid out, a long document's blocks held most of
 * the page's memory. They stay in the DOM (look-ups by id, copies and exports read them); two
 * spacers keep the scroll height, and positions of the blocks left out come from their last
 * measured sizes.
 */
export class OffscreenBlocks {
  private readonly offs: Array<() => void> = [];
  // The last measured size of every block, also of one a render took out and put back.
  private readonly sizes = new WeakMap<Element, Size>();
  private elements: Element[] = [];
  // The same sizes by position (`known` 0 for a block never laid out): placing every block reads
  // these, not the map, after each render.
  private gaps = new Float64Array(0);
  private sizeHeights = new Float64Array(0);
  private known = new Uint8Array(0);
  private tops = new Float64Array(0);
  private heights = new Float64Array(0);
  // The space after the last block, and where the content ends.
  private endGap = 0;
  private endY = 0;
  // The blocks laid out, from FROM up to TO; all of them while inactive.
  private from = 0;
  private to = 0;
  private active = false;
  private above = 0;
  private below = 0;
  private frame: number | null = null;
  private readonly resizes: ResizeObserver | null = null;

  /** Without a bus, the owner of CONTENT calls `refresh` after it changed the children. */
  constructor(
    private readonly scroller: HTMLElement,
    private readonly content: HTMLElement,
    bus: EventBus | null,
  ) {
    registry.set(scroller, this);
    registry.set(content, this);
    // Synchronously after the mount changed: the blocks are placed before the frame is laid out.
    if (bus) this.offs.push(bus.on('preview:rendered', () => this.refresh()));
    this.offs.push(addDomListener(scroller, 'scroll', () => this.schedule(), { passive: true }));
    const Observer = scroller.ownerDocument.defaultView?.ResizeObserver;
    if (Observer) {
      // A new width changes every height; an image or a drawing in view changes its block's.
      this.resizes = new Observer(() => this.schedule());
      this.resizes.observe(scroller);
      this.resizes.observe(content);
      this.offs.push(() => this.resizes?.disconnect());
    }
  }

  /** Whether some blocks are out of the layout. */
  get isActive(): boolean {
    return this.active;
  }

  /**
   * The scroller's scroll top that puts ELEMENT (a block of the preview or inside one) at its top
   * edge: its block's last measured place while the block is out of the layout, else its own.
   */
  topOf(element: HTMLElement): number {
    let block: Element | null = element;
    while (block && block.parentElement !== this.content) block = block.parentElement;
    const at = block && this.active && block.hasAttribute(OFFSCREEN_ATTR) ? this.indexOf(block) : -1;
    return at < 0 ? element.offsetTop : this.tops[at];
  }

  /** Scrolls ELEMENT to the top of the view at once, the blocks around it laid out first. */
  reveal(element: HTMLElement): void {
    this.scroller.scrollTop = this.topOf(element);
    this.sync(false);
    element.scrollIntoView({ block: 'start' });
  }

  /** The offset top of the content's child AT, measured or last measured; null when there is none. */
  topAt(at: number): number | null {
    if (!this.active) {
      const el = this.content.children[at] as HTMLElement | undefined;
      return el ? el.offsetTop : null;
    }
    const el = this.elements[at] as HTMLElement | undefined;
    if (!el) return null;
    return el.hasAttribute(OFFSCREEN_ATTR) ? this.tops[at] : el.offsetTop;
  }

  /** Places the children again after they changed; those that came in are laid out until then. */
  refresh(): void {
    this.sync(true);
  }

  /** Puts every block back into the layout and stops. */
  destroy(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    releaseAll(this.offs);
    this.showAll();
    registry.delete(this.scroller);
    registry.delete(this.content);
  }

  private schedule(): void {
    if (this.frame !== null) return;
    const view = this.scroller.ownerDocument.defaultView;
    if (!view) return;
    this.frame = view.requestAnimationFrame(() => {
      this.frame = null;
      this.sync(false);
    });
  }

  // After a render (CHANGED) the children are read again; otherwise the view moved or a size
  // changed. The laid-out range moves only once the view comes near its edge.
  private sync(changed: boolean): void {
    const fresh = changed ? this.readChildren() : null;
    const n = this.elements.length;
    if (n < OFFSCREEN_MIN_BLOCKS || !this.content.isConnected) {
      // Between renders nothing comes in marked: a build in parts marks the blocks it mounts.
      if (changed || this.active) this.showAll();
      return;
    }
    this.measure(this.from, this.to, fresh);
    const top = this.scroller.scrollTop;
    const screen = Math.max(1, this.scroller.clientHeight);
    // The range stays while it covers the view: a spacer's new height restyles every block.
    if (this.active && this.covers(top - EDGE_SCREENS * screen, top + (1 + EDGE_SCREENS) * screen)) {
      if (fresh) this.show(this.from, this.to, fresh);
      this.placeSpacers();
      return;
    }
    const anchor = this.firstBelow(top);
    const anchorBefore = this.liveTop(anchor);
    const from = Math.max(0, this.firstBelow(top - KEEP_SCREENS * screen));
    let to = this.firstBelow(top + (1 + KEEP_SCREENS) * screen);
    while (to < n && this.tops[to] <= top + (1 + KEEP_SCREENS) * screen) to++;
    this.show(from, Math.max(to, from + 1), fresh);
    this.measure(this.from, this.to, null);
    this.placeSpacers();
    // What was at the top of the view stays there, whatever the guessed heights above it were.
    const shift = this.liveTop(anchor) - anchorBefore;
    if (Math.abs(shift) >= 1) this.scroller.scrollTop = top + shift;
  }

  /**
   * Takes the children after a render: a render replaces one run of blocks between unchanged
   * ones, so only the ends are compared and the run read, not a list and a map of every block
   * built again. Answers the run that came in (a new block comes in laid out, wherever it is).
   */
  private readChildren(): Run {
    const old = this.elements;
    let head = 0;
    let first = this.content.firstElementChild;
    while (first && head < old.length && first === old[head]) {
      head++;
      first = first.nextElementSibling;
    }
    // Old blocks from the end; none of them can be one of those kept at the start.
    let tail = 0;
    let last = this.content.lastElementChild;
    while (last && tail < old.length - head && last === old[old.length - 1 - tail]) {
      tail++;
      last = last.previousElementSibling;
    }
    const tailStart = last ? last.nextElementSibling : this.content.firstElementChild;
    const run: Element[] = [];
    for (let el = first; el && el !== tailStart; el = el.nextElementSibling) run.push(el);
    const oldEnd = old.length - tail;
    const n = head + run.length + tail;
    const delta = n - old.length;
    this.elements = old.slice(0, head).concat(run, old.slice(oldEnd));
    if (delta !== 0) {
      // The kept blocks' sizes move with them; an edit within a block keeps the arrays.
      const moved = <T extends Float64Array | Uint8Array>(source: T, fresh: T): T => {
        fresh.set(source.subarray(0, head));
        fresh.set(source.subarray(oldEnd), head + run.length);
        return fresh;
      };
      this.gaps = moved(this.gaps, new Float64Array(n));
      this.sizeHeights = moved(this.sizeHeights, new Float64Array(n));
      this.known = moved(this.known, new Uint8Array(n));
      this.tops = new Float64Array(n);
      this.heights = new Float64Array(n);
    }
    run.forEach((el, i) => {
      const size = this.sizes.get(el);
      this.gaps[head + i] = size?.gap ?? 0;
      this.sizeHeights[head + i] = size?.height ?? 0;
      this.known[head + i] = size ? 1 : 0;
    });
    // The laid-out range as it now stands; a part of it the render replaced is the run's.
    const map = (at: number, inRun: number) => (at <= head ? at : at >= oldEnd ? at + delta : inRun);
    const from = map(this.from, head);
    this.to = Math.max(from, map(this.to, head + run.length));
    this.from = from;
    return { from: head, to: head + run.length };
  }

  // Reads the sizes of the blocks laid out between FROM and TO and in the run that came in
  // (FRESH), then places every block from the sizes. Outside those nothing is laid out.
  private measure(from: number, to: number, fresh: Run | null): void {
    const box = this.scroller.getBoundingClientRect();
    const base = box.top + this.scroller.clientTop - this.scroller.scrollTop;
    const origin = this.contentTop(base);
    const ranges: Run[] = [{ from, to }];
    if (fresh && fresh.from < fresh.to) {
      if (fresh.from <= to && fresh.to >= from)
        ranges[0] = { from: Math.min(from, fresh.from), to: Math.max(to, fresh.to) };
      else ranges.splice(fresh.from < from ? 0 : 1, 0, fresh);
    }
    for (const range of ranges) this.measureRange(range, base, origin);
    this.place(origin);
  }

  private measureRange({ from, to }: Run, base: number, origin: number): void {
    const els = this.elements;
    const n = els.length;
    // The block before the range is out of the layout: its bottom is not where it would be.
    let prevBottom: number | null = from === 0 && !(this.active && this.above > 0) ? origin : null;
    for (let i = from; i < to; i++) {
      const el = els[i];
      if (el.hasAttribute(OFFSCREEN_ATTR)) {
        prevBottom = null;
        continue;
      }
      const rect = el.getBoundingClientRect();
      const top = rect.top - base;
      const gap = prevBottom === null ? (this.sizes.get(el)?.gap ?? marginGap(el)) : top - prevBottom;
      this.sizes.set(el, { gap, height: rect.height });
      this.gaps[i] = gap;
      this.sizeHeights[i] = rect.height;
      this.known[i] = 1;
      prevBottom = top + rect.height;
      if (i === n - 1) this.endGap = this.contentBottom(base) - prevBottom;
    }
  }

  // Every block's place from the sizes; a block never laid out takes the mean size.
  private place(origin: number): void {
    const n = this.elements.length;
    const { gaps, sizeHeights, known } = this;
    let sumH = 0;
    let sumG = 0;
    let count = 0;
    for (let i = 0; i < n; i++) {
      if (!known[i]) continue;
      sumH += sizeHeights[i];
      sumG += gaps[i];
      count++;
    }
    const guessHeight = count > 0 ? sumH / count : GUESS_HEIGHT;
    const guessGap = count > 0 ? sumG / count : 0;
    let y = origin;
    for (let i = 0; i < n; i++) {
      y += known[i] ? gaps[i] : guessGap;
      this.tops[i] = y;
      this.heights[i] = known[i] ? sizeHeights[i] : guessHeight;
      y += this.heights[i];
    }
    this.endY = y + this.endGap;
  }

  // The content box's top in the scroller's coordinates, before the spacer above.
  private contentTop(base: number): number {
    const style = getComputedStyle(this.content);
    return (
      this.content.getBoundingClientRect().top -
      base +
      parseFloat(style.borderTopWidth) +
      parseFloat(style.paddingTop)
    );
  }

  // The content box's bottom, after the last block and before the spacer below.
  private contentBottom(base: number): number {
    const style = getComputedStyle(this.content);
    const below = this.active ? this.below : 0;
    return (
      this.content.getBoundingClientRect().bottom -
      base -
      parseFloat(style.borderBottomWidth) -
      parseFloat(style.paddingBottom) -
      below
    );
  }

  // Whether the laid-out range holds everything between TOP and BOTTOM.
  private covers(top: number, bottom: number): boolean {
    const n = this.elements.length;
    const fromOk = this.from === 0 || this.tops[this.from] <= Math.max(0, top);
    const toOk = this.to >= n || this.tops[this.to - 1] + this.heights[this.to - 1] >= bottom;
    return fromOk && toOk;
  }

  // The first block whose bottom is below Y.
  private firstBelow(y: number): number {
    let lo = 0;
    let hi = this.elements.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.tops[mid] + this.heights[mid] <= y) lo = mid + 1;
      else hi = mid;
    }
    return Math.min(lo, this.elements.length - 1);
  }

  // The position of a block of the content: the children are in document order. -1 for none.
  private indexOf(block: Element): number {
    let lo = 0;
    let hi = this.elements.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      const el = this.elements[mid];
      if (el === block) return mid;
      if (el.compareDocumentPosition(block) & Node.DOCUMENT_POSITION_FOLLOWING) lo = mid + 1;
      else hi = mid - 1;
    }
    return -1;
  }

  // A block's top where it is now drawn.
  private liveTop(at: number): number {
    const el = this.elements[at];
    if (!el || el.hasAttribute(OFFSCREEN_ATTR)) return this.tops[at] ?? 0;
    const box = this.scroller.getBoundingClientRect();
    return el.getBoundingClientRect().top - box.top - this.scroller.clientTop + this.scroller.scrollTop;
  }

  // Lays out the blocks from FROM up to TO and leaves the others out. Only the blocks laid out
  // until now, those that came in (FRESH) and those of the new range can change.
  private show(from: number, to: number, fresh: Run | null): void {
    const els = this.elements;
    const mark = (start: number, end: number) => {
      for (let i = start; i < end; i++) {
        const out = i < from || i >= to;
        if (out !== els[i].hasAttribute(OFFSCREEN_ATTR)) els[i].toggleAttribute(OFFSCREEN_ATTR, out);
      }
    };
    mark(this.from, this.to);
    if (fresh) mark(fresh.from, fresh.to);
    mark(from, to);
    this.from = from;
    this.to = to;
    if (!this.active) this.scroller.classList.add(OFFSCREEN_CLASS);
    this.active = true;
  }

  // Sizes the spacers to the blocks left out: the first block laid out stands where its place
  // says, and the scroll height stays.
  private placeSpacers(): void {
    if (!this.active) return;
    const first = this.elements[this.from];
    const last = this.elements[this.to - 1];
    const box = this.scroller.getBoundingClientRect();
    const origin = this.contentTop(box.top + this.scroller.clientTop - this.scroller.scrollTop);
    const above =
      this.from === 0
        ? 0
        : Math.max(0, this.tops[this.from] - origin - parseFloat(getComputedStyle(first).marginTop));
    const below =
      this.to >= this.elements.length
        ? 0
        : Math.max(
            0,
            this.endY -
              (this.tops[this.to - 1] + this.heights[this.to - 1]) -
              parseFloat(getComputedStyle(last).marginBottom),
          );
    if (Math.abs(above - this.above) >= 0.5) {
      this.above = above;
      this.scroller.style.setProperty(ABOVE, `${above}px`);
    }
    if (Math.abs(below - this.below) >= 0.5) {
      this.below = below;
      this.scroller.style.setProperty(BELOW, `${below}px`);
    }
  }

  private showAll(): void {
    // Blocks may come in marked (a long first build) while the preview is not yet active.
    for (const el of Array.from(this.content.querySelectorAll(`:scope > [${OFFSCREEN_ATTR}]`)))
      el.removeAttribute(OFFSCREEN_ATTR);
    this.scroller.classList.remove(OFFSCREEN_CLASS);
    this.scroller.style.removeProperty(ABOVE);
    this.scroller.style.removeProperty(BELOW);
    this.above = this.below = 0;
    this.active = false;
    this.from = 0;
    this.to = this.elements.length;
  }
}

/** The part of the preview that keeps far blocks out of the layout, of its scroller or content. */
export function offscreenBlocksOf(element: Element | null): OffscreenBlocks | null {
  return element ? (registry.get(element) ?? null) : null;
}

/** Marks blocks about to be mounted as out of the layout. */
export function markOffscreen(elements: readonly Element[]): void {
  for (const el of elements) el.setAttribute(OFFSCREEN_ATTR, '');
}

/** A copy of a preview's content without the marks of blocks left out of the layout. */
export function withoutOffscreenMarks<T extends Element>(copy: T): T {
  for (const el of Array.from(copy.querySelectorAll(`[${OFFSCREEN_ATTR}]`)))
    el.removeAttribute(OFFSCREEN_ATTR);
  return copy;
}

const MARK_TEXT = ` ${OFFSCREEN_ATTR}=""`;

/** The outer HTML of a block of the preview without the mark of a block left out of the layout. */
export function outerHtmlOf(element: Element): string {
  const html = element.outerHTML;
  // The mark stands in the start tag, before any content; a quoted value cannot hold `=""`.
  return element.hasAttribute(OFFSCREEN_ATTR) ? html.replace(MARK_TEXT, '') : html;
}
