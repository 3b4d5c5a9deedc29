import type { EventBus } from '../core/event-bus';
import { addDomListener, releaseAll } from './dom-listener';

/** Attribute of a block of the preview (or an item of a long list in one) kept out of the layout, far from the view. */
export const OFFSCREEN_ATTR = 'data-dreva-offscreen';
/**
 * Attribute of what shows a long list's items left out of the layout, in a block of the preview:
 * "list" marks the list, "holder" its parent, whose padding holds their height, and "first" the
 * first item laid out after some left out, which takes its number in its style.
 */
export const OFFSCREEN_LIST_ATTR = 'data-dreva-offscreen-list';
/** Class of the preview scroller while some of its blocks are out of the layout. */
export const OFFSCREEN_CLASS = 'dreva-preview--offscreen';
/** Class of the two elements beside the content that hold the height of the blocks left out. */
export const SPACER_CLASS = 'dreva-offscreen-spacer';
/** A preview with fewer top-level blocks keeps them all laid out; so does a list with fewer items. */
export const OFFSCREEN_MIN_BLOCKS = 600;
/** Screens laid out above and below the view after it moved. */
const KEEP_SCREENS = 3;
/** How close (in screens) the view may come to the edge of what is laid out before it moves. */
const EDGE_SCREENS = 1;
/** Height and gap of a block that was never laid out, while none was measured. */
const GUESS_HEIGHT = 24;

// A block's border-box height and the space between the block before it (or the content's top)
// and its own top, as last laid out; null while it is not known (laid out only after one left out,
// in a run that takes no margins for a gap).
interface Size {
  gap: number | null;
  height: number;
}

// Positions FROM up to TO of a run's children.
interface Run {
  from: number;
  to: number;
}

// The child at the top of the view after a sync, by position (and itself, while a render keeps
// it), its top's offset from the view's top, and the scroll top then.
interface Anchor {
  el: Element;
  at: number;
  offset: number;
  scrollTop: number;
}

// The space above a child never laid out after the one before it, which is out of the layout:
// the margins that meet between them, collapsed as the layout would (the first child's own).
function marginGap(el: Element): number {
  const margins: number[] = [];
  edgeMargins(el, true, margins);
  const prev = el.previousElementSibling;
  if (prev) edgeMargins(prev, false, margins);
  return Math.max(0, ...margins) + Math.min(0, ...margins);
}

// Displays of a box whose margins can collapse with its children's.
const FLOW_DISPLAYS: ReadonlySet<string> = new Set(['block', 'list-item']);
const OUT_OF_FLOW: ReadonlySet<string> = new Set(['absolute', 'fixed']);

// The margins that meet at the top (or bottom) edge of a block: its own and, through an edge with
// no border, padding or new formatting context, those of its first (last) child in the flow, and
// so on down. A block's first heading or list's first item brings its margin above the block.
function edgeMargins(el: Element, top: boolean, margins: number[]): void {
  for (let box: Element | null = el; box; box = edgeChild(box, top)) {
    const style = getComputedStyle(box);
    margins.push(parseFloat(top ? style.marginTop : style.marginBottom) || 0);
    if (!collapsesWithChild(box, style, top)) return;
  }
}

function collapsesWithChild(box: Element, style: CSSStyleDeclaration, top: boolean): boolean {
  const [border, padding] = top
    ? [style.borderTopWidth, style.paddingTop]
    : [style.borderBottomWidth, style.paddingBottom];
  if ((parseFloat(border) || 0) !== 0 || (parseFloat(padding) || 0) !== 0) return false;
  // A block out of the layout shows no display of its own: it would be a flow one, but a table.
  const display =
    style.display === 'none' && box.hasAttribute(OFFSCREEN_ATTR)
      ? box.localName === 'table'
        ? 'table'
        : 'block'
      : style.display;
  return (
    FLOW_DISPLAYS.has(display) &&
    (style.overflowY === 'visible' || style.overflowY === 'clip') &&
    style.float === 'none' &&
    !OUT_OF_FLOW.has(style.position) &&
    !/layout|paint|content|strict/.test(style.contain)
  );
}

// The first (last) child of a block in the flow when a block box stands at that edge; null when
// text or an inline box does, or nothing.
function edgeChild(box: Element, top: boolean): Element | null {
  for (
    let node = top ? box.firstChild : box.lastChild;
    node;
    node = top ? node.nextSibling : node.previousSibling
  ) {
    if (node.nodeType === Node.TEXT_NODE) {
      if (/[^\t\n\f\r ]/.test(node.textContent ?? '')) return null;
      continue;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) continue;
    const child = node as Element;
    const style = getComputedStyle(child);
    if (style.display === 'none' || style.float !== 'none' || OUT_OF_FLOW.has(style.position)) continue;
    return style.display.startsWith('inline') || style.display === 'contents' ? null : child;
  }
  return null;
}

const registry = new WeakMap<Element, OffscreenBlocks>();

/** Where a run of children shows the height of those it leaves out: above and below its parent. */
interface Spacers {
  /** Some children are out of the layout from now on. */
  start(): void;
  /** The heights left out above and below the children laid out. */
  place(above: number, below: number): void;
  /** The first child laid out is FIRST, the one at SKIPPED, after the others were put out or in. */
  first?(first: Element, skipped: number): void;
  /** Every child is laid out again. */
  stop(): void;
}

/**
 * Keeps the top-level blocks of a long preview that lie far from the view out of the layout:
 * laid out, a long document's blocks held most of the page's memory. They stay in the DOM (look-ups
 * by id, copies and exports read them); two spacers keep the scroll height, and positions of the
 * blocks left out come from their last measured sizes. A long list in the last block (the notes,
 * one block however many there are) keeps its far items out the same way: WebKit lays out a
 * list's items in a time that grows with the square of their number, 40 s for 50,000 notes.
 */
export class OffscreenBlocks {
  private readonly offs: Array<() => void> = [];
  private readonly blocks: OffscreenRun;
  // The long list the renderer named, and its run once a render showed it.
  private heldList: Element | null = null;
  private list: OffscreenRun | null = null;
  private frame: number | null = null;
  private readonly resizes: ResizeObserver | null = null;

  constructor(
    private readonly scroller: HTMLElement,
    private readonly content: HTMLElement,
    bus: EventBus,
  ) {
    registry.set(scroller, this);
    registry.set(content, this);
    // Elements of their own: a spacer in the content's style (a pseudo-element's height in a
    // custom property) restyled every block and item on each change, 0.3 s in WebKit.
    const [above, below] = [0, 1].map(() => {
      const spacer = scroller.ownerDocument.createElement('div');
      spacer.className = SPACER_CLASS;
      spacer.setAttribute('aria-hidden', 'true');
      return spacer;
    });
    this.blocks = new OffscreenRun(
      scroller,
      content,
      {
        start: () => {
          scroller.classList.add(OFFSCREEN_CLASS);
          content.before(above);
          content.after(below);
        },
        place: (top, bottom) => {
          above.style.height = `${top}px`;
          below.style.height = `${bottom}px`;
        },
        stop: () => {
          scroller.classList.remove(OFFSCREEN_CLASS);
          for (const spacer of [above, below]) {
            spacer.remove();
            spacer.style.height = '';
          }
        },
      },
      true,
    );
    this.offs.push(
      // Synchronously after the mount changed: the blocks are placed before the frame is laid out.
      bus.on('preview:rendered', () => this.sync(true)),
      addDomListener(scroller, 'scroll', () => this.schedule(), { passive: true }),
    );
    const Observer = scroller.ownerDocument.defaultView?.ResizeObserver;
    if (Observer) {
      // A new width changes every height; an image or a drawing in view changes its block's.
      this.resizes = new Observer(() => this.schedule());
      this.resizes.observe(scroller);
      this.resizes.observe(content);
      this.offs.push(() => this.resizes?.disconnect());
    }
  }

  /** Whether some blocks or list items are out of the layout. */
  get isActive(): boolean {
    return this.blocks.isActive || (this.list?.isActive ?? false);
  }

  /**
   * Names the long list of the preview's last block whose far items stay out of the layout from
   * the next render on (null: none). Its items may come in marked as out of the layout.
   */
  holdList(list: Element | null): void {
    this.heldList = list;
  }

  /** Reads the held list's items again: they came in after the render that named it. */
  listFilled(): void {
    this.sync(true);
  }

  /**
   * The scroller's scroll top that puts ELEMENT (a block of the preview or inside one) at its top
   * edge: its block's (or list item's) last measured place while that is out of the layout, else its own.
   */
  topOf(element: HTMLElement): number {
    const list = this.list;
    return (
      this.blocks.topOf(element) ??
      (list && this.laidOut(list) ? list.topOf(element) : null) ??
      element.offsetTop
    );
  }

  /** Scrolls ELEMENT to the top of the view at once, the blocks around it laid out first. */
  reveal(element: HTMLElement): void {
    // The block of a long list is laid out first, then the list's items around the element.
    for (let round = 0; round < 2; round++) {
      this.scroller.scrollTop = this.topOf(element);
      this.sync(false);
      if (!element.closest(`[${OFFSCREEN_ATTR}]`)) break;
    }
    element.scrollIntoView({ block: 'start' });
  }

  /** The offset top of the content's child AT, measured or last measured; null when there is none. */
  topAt(at: number): number | null {
    return this.blocks.topAt(at);
  }

  /** Puts every block back into the layout and stops. */
  destroy(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    releaseAll(this.offs);
    this.list?.showAll();
    this.blocks.showAll();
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
  // changed. The list's far items go out before anything is measured: a list that came in laid
  // out whole would be laid out by the first measure.
  private sync(changed: boolean): void {
    if (changed) {
      this.blocks.read(false);
      this.readList();
    }
    // The view's place as the render left it: the list's first sync measures it where the blocks
    // that came in, all laid out, put it, and may move the view. Read only where something may be
    // left out: reading it lays the page out, and a keystroke in one paragraph of 20,000 formulas
    // paid that layout in the render's event, a quarter of a second before the editor went on.
    const top = changed && (this.list || !this.blocks.few) ? this.scroller.scrollTop : null;
    // Before the blocks are measured, the list's block stands with the height of all its items;
    // and once more if the blocks' move laid the list's block out, or moved it.
    this.syncList(null, top !== null);
    this.blocks.sync(top);
    this.syncList(top, false);
  }

  // The list's children that came in are measured the first time its block is laid out.
  private syncList(rendered: number | null, stay: boolean): void {
    const list = this.list;
    if (list && this.laidOut(list)) list.sync(rendered, stay);
  }

  // The run of the held list, when the mount holds it: a new list keeps the range of items the
  // one before had laid out.
  private readList(): void {
    const held = this.heldList;
    const list = held && held.isConnected && this.content.contains(held) ? held : null;
    const before = this.list;
    if (before?.parent !== list) {
      this.list = list && holds(list) ? this.listRun(list, before) : null;
      before?.showAll();
      this.list?.standIn();
    }
    this.list?.read(true);
    this.blocks.unlike = this.list && this.blockOf(this.list);
  }

  // The list's parent pads the height of the items left out; the first item laid out after
  // some left out takes its number. Styles of the list's own elements (the parent's padding, a
  // list's custom properties) would restyle every item with them, 80 ms in WebKit for 50,000.
  private listRun(list: Element, before: OffscreenRun | null): OffscreenRun {
    const holder = list.parentElement as HTMLElement;
    const start = list.localName === 'ol' ? (list as HTMLOListElement).start : 1;
    let top = 0;
    let bottom = 0;
    let numbered: HTMLElement | null = null;
    const unnumber = () => {
      numbered?.removeAttribute('style');
      numbered?.removeAttribute(OFFSCREEN_LIST_ATTR);
      numbered = null;
    };
    return new OffscreenRun(
      this.scroller,
      list,
      {
        start: () => {
          const style = getComputedStyle(holder);
          top = parseFloat(style.paddingTop);
          bottom = parseFloat(style.paddingBottom);
          list.setAttribute(OFFSCREEN_LIST_ATTR, 'list');
          holder.setAttribute(OFFSCREEN_LIST_ATTR, 'holder');
        },
        place: (above, below) => {
          holder.style.paddingTop = `${top + above}px`;
          holder.style.paddingBottom = `${bottom + below}px`;
        },
        first: (first, skipped) => {
          if (first === numbered) return;
          unnumber();
          if (skipped === 0 || first.hasAttribute('style')) return;
          numbered = first as HTMLElement;
          numbered.setAttribute(OFFSCREEN_LIST_ATTR, 'first');
          numbered.style.setProperty('counter-set', `list-item ${start + skipped}`);
        },
        stop: () => {
          unnumber();
          list.removeAttribute(OFFSCREEN_LIST_ATTR);
          holder.removeAttribute(OFFSCREEN_LIST_ATTR);
          holder.removeAttribute('style');
        },
      },
      // A note's margins collapse with those of its paragraphs, which the margins between two items
      // leave out; the notes are alike, and the mean gap is theirs.
      false,
      before,
    );
  }

  // The top-level block that holds RUN's list.
  private blockOf(run: OffscreenRun): Element | null {
    let block: Element | null = run.parent;
    while (block && block.parentElement !== this.content) block = block.parentElement;
    return block;
  }

  // Whether the block that holds RUN's list is laid out.
  private laidOut(run: OffscreenRun): boolean {
    const block = this.blockOf(run);
    return block !== null && !block.hasAttribute(OFFSCREEN_ATTR);
  }
}

// A list whose far items can be left out: its parent holds it alone, and neither has a style of
// its own (the run writes theirs).
function holds(list: Element): boolean {
  const holder = list.parentElement;
  return (
    !!holder && holder.childElementCount === 1 && !holder.hasAttribute('style') && !list.hasAttribute('style')
  );
}

/** The children of one element (the preview's blocks, a long list's items), far ones out of the layout. */
class OffscreenRun {
  // The last measured size of every child, also of one a render took out and put back.
  private readonly sizes = new WeakMap<Element, Size>();
  private elements: Element[] = [];
  // The same sizes by position: placing every child reads these, not the map, after each render.
  // `known` is 0 for a child never laid out, 1 for one whose gap is not known, 2 with its gap.
  private gaps = new Float64Array(0);
  private sizeHeights = new Float64Array(0);
  private known = new Uint8Array(0);
  private tops = new Float64Array(0);
  private heights = new Float64Array(0);
  // The children that came in since the last sync, which it measures.
  private fresh: Run | null = null;
  // The space after the last child, and where the content ends.
  private endGap = 0;
  private endY = 0;
  // The children laid out, from FROM up to TO; all of them while inactive.
  private from = 0;
  private to = 0;
  private active = false;
  private above = 0;
  private below = 0;
  private anchor: Anchor | null = null;
  /** A child whose size tells nothing of the others' (the block of a long list): the mean leaves it out. */
  unlike: Element | null = null;

  /** Whether the run has too few children to leave any out. */
  get few(): boolean {
    return this.elements.length < OFFSCREEN_MIN_BLOCKS;
  }

  /**
   * BEFORE: the run of the list this one's parent replaced, whose range of children and spacers it keeps.
   * MARGINS: a child laid out after one left out takes the margins between them as its gap; else
   * it takes the mean gap until it is laid out after one laid out.
   */
  constructor(
    private readonly scroller: HTMLElement,
    readonly parent: Element,
    private readonly spacers: Spacers,
    private readonly margins: boolean,
    before: OffscreenRun | null = null,
  ) {
    if (before) {
      this.from = before.from;
      this.to = before.to;
      this.active = before.active;
      this.above = before.above;
      this.below = before.below;
      this.anchor = before.anchor && { ...before.anchor };
    }
  }

  /**
   * A run that took the place of one before stands with its spacers until its first sync places
   * them: without the height of the children left out, the scroller's content would shrink and
   * its scroll top be cut at the first read of the layout.
   */
  standIn(): void {
    if (!this.active) return;
    this.spacers.start();
    this.spacers.place(this.above, this.below);
  }

  get isActive(): boolean {
    return this.active;
  }

  /** The last measured place of the child that holds ELEMENT while it is out of the layout; else null. */
  topOf(element: HTMLElement): number | null {
    let child: Element | null = element;
    while (child && child.parentElement !== this.parent) child = child.parentElement;
    const at = child && this.active && child.hasAttribute(OFFSCREEN_ATTR) ? this.indexOf(child) : -1;
    return at < 0 ? null : this.tops[at];
  }

  /** The offset top of the child AT, measured or last measured; null when there is none. */
  topAt(at: number): number | null {
    if (!this.active) {
      const el = this.parent.children[at] as HTMLElement | undefined;
      return el ? el.offsetTop : null;
    }
    const el = this.elements[at] as HTMLElement | undefined;
    if (!el) return null;
    return el.hasAttribute(OFFSCREEN_ATTR) ? this.tops[at] : el.offsetTop;
  }

  /**
   * Takes the children after a render, reading nothing of the layout: a render replaces one run
   * of children between unchanged ones, so only the ends are compared and the run read, not a
   * list and a map of every child built again. A child that came in is laid out, wherever it is,
   * until the next sync measures it; with FAR, one outside the range laid out is left out at once
   * (laid out, a long list that came in whole would take seconds).
   */
  read(far: boolean): void {
    const old = this.elements;
    let head = 0;
    let first = this.parent.firstElementChild;
    while (first && head < old.length && first === old[head]) {
      head++;
      first = first.nextElementSibling;
    }
    // Old children from the end; none of them can be one of those kept at the start.
    let tail = 0;
    let last = this.parent.lastElementChild;
    while (last && tail < old.length - head && last === old[old.length - 1 - tail]) {
      tail++;
      last = last.previousElementSibling;
    }
    const tailStart = last ? last.nextElementSibling : this.parent.firstElementChild;
    const run: Element[] = [];
    // Where the first and the last child laid out stand in the run, if it holds them.
    const [oldFirst, oldLast] = [old[this.from], old[this.to - 1]];
    let [runFirst, runLast, runAnchor] = [-1, -1, -1];
    const anchor = this.anchor;
    for (let el = first; el && el !== tailStart; el = el.nextElementSibling) {
      if (el === oldFirst) runFirst = run.length;
      if (el === oldLast) runLast = run.length;
      if (el === anchor?.el) runAnchor = run.length;
      run.push(el);
    }
    const oldEnd = old.length - tail;
    const n = head + run.length + tail;
    const delta = n - old.length;
    this.elements = old.slice(0, head).concat(run, old.slice(oldEnd));
    if (delta !== 0) {
      // The kept children's sizes move with them; an edit within a child keeps the arrays.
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
    run.forEach((el, i) => this.keep(head + i, this.sizes.get(el)));
    // The laid-out range and the children that came in before and are not yet measured, as they
    // now stand; a part of them the render replaced is the run's. A run read for the first time
    // keeps the range it was given. An end of the range in the run stays with its child: a run
    // from one edit to another far from it (a note taken out renumbers every reference after it)
    // holds children that did not change, and the range grown to the whole run laid them all out.
    const map = (at: number, inRun: number) =>
      old.length === 0 ? Math.min(at, n) : at <= head ? at : at >= oldEnd ? at + delta : inRun;
    const kept = (at: number) => Math.min(at, head + run.length);
    const from = map(this.from, runFirst >= 0 ? head + runFirst : kept(this.from));
    this.to = Math.max(from, map(this.to, runLast >= 0 ? head + runLast + 1 : kept(this.to)));
    this.from = from;
    // A child of the run the render replaced gives its place to the one at its position in the run.
    if (anchor && n === 0) this.anchor = null;
    else if (anchor) {
      const at = anchor.at;
      const inRun = runAnchor >= 0 ? head + runAnchor : Math.min(at, Math.max(head, head + run.length - 1));
      anchor.at = Math.min(n - 1, old.length === 0 ? at : at < head ? at : at >= oldEnd ? at + delta : inRun);
      anchor.el = this.elements[anchor.at];
    }
    const before = this.fresh;
    this.fresh = before
      ? {
          from: Math.min(head, map(before.from, head)),
          to: Math.max(head + run.length, map(before.to, head + run.length)),
        }
      : { from: head, to: head + run.length };
    if (far && n >= OFFSCREEN_MIN_BLOCKS) this.leaveOutFar(head, head + run.length);
  }

  // Leaves those of the children from START up to END outside the range laid out out of the
  // layout; one child at least stays in the range, to be measured.
  private leaveOutFar(start: number, end: number): void {
    const n = this.elements.length;
    this.from = Math.min(this.from, n - 1);
    this.to = Math.max(this.from + 1, Math.min(this.to, n));
    const out = (i: number) => {
      if (!this.elements[i].hasAttribute(OFFSCREEN_ATTR)) this.elements[i].setAttribute(OFFSCREEN_ATTR, '');
    };
    for (let i = start; i < Math.min(end, this.from); i++) out(i);
    for (let i = Math.max(start, this.to); i < end; i++) out(i);
  }

  /**
   * Measures the children that came in and those laid out, and places them. The laid-out range
   * moves only once the view comes near its edge, after a render too: a render in view lays out
   * no more than the children it brought. RENDERED: the scroll top right after a render. STAY:
   * the children are measured and placed, and neither the range nor the view moves.
   */
  sync(rendered: number | null = null, stay = false): void {
    const fresh = this.fresh;
    this.fresh = null;
    const n = this.elements.length;
    if (n < OFFSCREEN_MIN_BLOCKS || !this.parent.isConnected) {
      // Between renders nothing comes in marked: a build in parts marks the children it mounts.
      if (fresh || this.active) this.showAll();
      this.anchor = null;
      return;
    }
    this.measure(this.from, this.to, fresh);
    if (stay && this.active) {
      // The blocks that came in above stand laid out still: the view's place tells nothing yet.
      if (fresh) this.show(this.from, this.to, fresh);
      this.placeSpacers();
      return;
    }
    const scrollTop = this.scroller.scrollTop;
    // After a render the children that came in stand laid out, far ones too, until they are left
    // out below: where the view's top child is drawn now tells nothing (a note taken out
    // renumbers hundreds of paragraphs above the view). Unless the view moved since, it stays
    // where the last sync left it, if it showed the child at its top (a list below the view's
    // top gives way to the blocks above it).
    const held = this.anchor;
    const keep =
      rendered !== null && held !== null && held.offset <= 0 && Math.abs(held.scrollTop - rendered) < 1;
    const anchor = keep ? held.at : this.firstBelow(scrollTop);
    const anchorBefore = keep ? this.tops[anchor] : this.liveTop(anchor);
    const top = keep ? anchorBefore - held.offset : scrollTop;
    const screen = Math.max(1, this.scroller.clientHeight);
    if (this.active && this.covers(top - EDGE_SCREENS * screen, top + (1 + EDGE_SCREENS) * screen)) {
      if (fresh) this.show(this.from, this.to, fresh);
    } else {
      const from = Math.max(0, this.firstBelow(top - KEEP_SCREENS * screen));
      let to = this.firstBelow(top + (1 + KEEP_SCREENS) * screen);
      while (to < n && this.tops[to] <= top + (1 + KEEP_SCREENS) * screen) to++;
      // Two children at least: the second tells the gap between them.
      this.show(from, Math.min(n, Math.max(to, from + 2)), fresh);
      this.measure(this.from, this.to, null);
    }
    this.placeSpacers();
    // What was at the top of the view stays there, whatever the guessed heights above it were or
    // became: a child in view that grew changes the mean that those never laid out take.
    const target = top + this.liveTop(anchor) - anchorBefore;
    if (Math.abs(target - scrollTop) >= 1) this.scroller.scrollTop = target;
    const now = this.scroller.scrollTop;
    const at = this.firstBelow(now);
    this.anchor = { el: this.elements[at], at, offset: this.liveTop(at) - now, scrollTop: now };
  }

  // Reads the sizes of the children laid out between FROM and TO and in the run that came in
  // (FRESH), then places every child from the sizes. Outside those nothing is laid out.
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
    // The child before the range is out of the layout: its bottom is not where it would be.
    let prevBottom: number | null = from === 0 && !(this.active && this.above > 0) ? origin : null;
    for (let i = from; i < to; i++) {
      const el = els[i];
      if (el.hasAttribute(OFFSCREEN_ATTR)) {
        prevBottom = null;
        continue;
      }
      const rect = el.getBoundingClientRect();
      const top = rect.top - base;
      // A child laid out after one left out keeps the gap it was last laid out with.
      const last = prevBottom === null ? (this.sizes.get(el)?.gap ?? null) : top - prevBottom;
      const gap = last === null && this.margins ? marginGap(el) : last;
      const size = { gap, height: rect.height };
      this.sizes.set(el, size);
      this.keep(i, size);
      prevBottom = top + rect.height;
      if (i === n - 1) this.endGap = this.contentBottom(base) - prevBottom;
    }
  }

  // The size of the child AT by position.
  private keep(at: number, size: Size | undefined): void {
    this.gaps[at] = size?.gap ?? 0;
    this.sizeHeights[at] = size?.height ?? 0;
    this.known[at] = !size ? 0 : size.gap === null ? 1 : 2;
  }

  // Every child's place from the sizes; a child never laid out takes the mean size, and the mean
  // gap between children (the first one's is from the content's top).
  private place(origin: number): void {
    const n = this.elements.length;
    const { gaps, sizeHeights, known } = this;
    const unlike = this.unlike ? this.indexOf(this.unlike) : -1;
    let sumH = 0;
    let sumG = 0;
    let heights = 0;
    let gapCount = 0;
    for (let i = 0; i < n; i++) {
      if (!known[i] || i === unlike) continue;
      sumH += sizeHeights[i];
      heights++;
      if (i === 0 || known[i] < 2) continue;
      sumG += gaps[i];
      gapCount++;
    }
    const guessHeight = heights > 0 ? sumH / heights : GUESS_HEIGHT;
    const guessGap = gapCount > 0 ? sumG / gapCount : 0;
    // A first child never laid out has its own top margin above it, not a gap between two.
    const firstGap = n > 0 && known[0] !== 2 ? marginGap(this.elements[0]) : 0;
    let y = origin;
    for (let i = 0; i < n; i++) {
      y += known[i] === 2 ? gaps[i] : i === 0 ? firstGap : guessGap;
      this.tops[i] = y;
      this.heights[i] = known[i] ? sizeHeights[i] : guessHeight;
      y += this.heights[i];
    }
    this.endY = y + this.endGap;
  }

  // The parent's content box top in the scroller's coordinates, as it stands without the spacer above.
  private contentTop(base: number): number {
    const style = getComputedStyle(this.parent);
    const above = this.active ? this.above : 0;
    return (
      this.parent.getBoundingClientRect().top -
      base +
      parseFloat(style.borderTopWidth) +
      parseFloat(style.paddingTop) -
      above
    );
  }

  // The parent's content box bottom, after the last child, without the spacer below.
  private contentBottom(base: number): number {
    const style = getComputedStyle(this.parent);
    return (
      this.parent.getBoundingClientRect().bottom -
      base -
      parseFloat(style.borderBottomWidth) -
      parseFloat(style.paddingBottom)
    );
  }

  // Whether the laid-out range holds everything between TOP and BOTTOM.
  private covers(top: number, bottom: number): boolean {
    const n = this.elements.length;
    const fromOk = this.from === 0 || this.tops[this.from] <= Math.max(0, top);
    const toOk = this.to >= n || this.tops[this.to - 1] + this.heights[this.to - 1] >= bottom;
    return fromOk && toOk;
  }

  // The first child whose bottom is below Y.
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

  // The position of a child of the parent: the children are in document order. -1 for none.
  private indexOf(child: Element): number {
    let lo = 0;
    let hi = this.elements.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      const el = this.elements[mid];
      if (el === child) return mid;
      if (el.compareDocumentPosition(child) & Node.DOCUMENT_POSITION_FOLLOWING) lo = mid + 1;
      else hi = mid - 1;
    }
    return -1;
  }

  // A child's top where it is now drawn.
  private liveTop(at: number): number {
    const el = this.elements[at];
    if (!el || el.hasAttribute(OFFSCREEN_ATTR)) return this.tops[at] ?? 0;
    const box = this.scroller.getBoundingClientRect();
    return el.getBoundingClientRect().top - box.top - this.scroller.clientTop + this.scroller.scrollTop;
  }

  // Lays out the children from FROM up to TO and leaves the others out. Only the children laid
  // out until now, those that came in (FRESH) and those of the new range can change.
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
    if (!this.active) this.spacers.start();
    this.active = true;
    this.spacers.first?.(els[from], from);
  }

  // Sizes the spacers to the children left out: the first child laid out stands where its place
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
    if (Math.abs(above - this.above) < 0.5 && Math.abs(below - this.below) < 0.5) return;
    this.above = above;
    this.below = below;
    this.spacers.place(above, below);
  }

  /** Lays out every child again and stops. */
  showAll(): void {
    // Children may come in marked (a long first build) while the run is not yet active. Walked
    // child by child: a selector of children was matched against every element below them, 50 ms
    // in a paragraph of 20,000 typeset formulas at each key.
    for (let el = this.parent.firstElementChild; el; el = el.nextElementSibling)
      if (el.hasAttribute(OFFSCREEN_ATTR)) el.removeAttribute(OFFSCREEN_ATTR);
    this.spacers.stop();
    this.above = this.below = 0;
    this.anchor = null;
    this.active = false;
    this.from = 0;
    this.to = this.elements.length;
  }
}

/** The part of the preview that keeps far blocks out of the layout, of its scroller or content. */
export function offscreenBlocksOf(element: Element | null): OffscreenBlocks | null {
  return element ? (registry.get(element) ?? null) : null;
}

/** Marks the elements among blocks or list items about to be mounted as out of the layout. */
export function markOffscreen(nodes: readonly Node[]): void {
  for (const node of nodes) if (node.nodeType === 1) (node as Element).setAttribute(OFFSCREEN_ATTR, '');
}

const MARKS = `[${OFFSCREEN_ATTR}], [${OFFSCREEN_LIST_ATTR}]`;

/** A copy of a preview's content (or of one of its blocks) without the marks of what is left out of the layout. */
export function withoutOffscreenMarks<T extends Element>(copy: T): T {
  for (const el of [copy, ...Array.from(copy.querySelectorAll(MARKS))]) {
    // The style of what shows a long list's items left out is the run's own.
    if (el.hasAttribute(OFFSCREEN_LIST_ATTR)) el.removeAttribute('style');
    el.removeAttribute(OFFSCREEN_ATTR);
    el.removeAttribute(OFFSCREEN_LIST_ATTR);
  }
  return copy;
}

const MARK_TEXT = ` ${OFFSCREEN_ATTR}=""`;

/** The outer HTML of a block of the preview without the marks of what is left out of the layout. */
export function outerHtmlOf(element: Element): string {
  // A block whose list keeps items out of the layout is read from a copy.
  if (element.querySelector(MARKS))
    return withoutOffscreenMarks(element.cloneNode(true) as Element).outerHTML;
  const html = element.outerHTML;
  // The mark stands in the start tag, before any content; a quoted value cannot hold `=""`.
  return element.hasAttribute(OFFSCREEN_ATTR) ? html.replace(MARK_TEXT, '') : html;
}
