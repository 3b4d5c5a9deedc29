import type { EditorView } from '@codemirror/view';
import type { EventBus } from '../core/event-bus';
import { debounce } from './debounce';
import { addDomListener, releaseAll } from './dom-listener';
import type { MountedBlock } from './mounted-block';
import type { OffscreenBlocks } from './offscreen-blocks';

/** A pane this close to its top or bottom counts as being there. */
export const EDGE_PX = 5;
/** A preview block counts as reached when its top is at most this far below the scroll top. */
export const SLACK_PX = 10;
/** How long after the driving pane's last scroll event the other pane's events stay ignored. */
export const LOCK_RELEASE_MS = 50;

const RENDER_CLASS = 'dreva-render';
/** Input by which the user takes over from a scroll to an outline entry, in either pane. */
const USER_INPUT = ['wheel', 'pointerdown', 'touchstart', 'keydown'] as const;

type Pane = 'editor' | 'preview';

// A scroll top already within a pixel of its place is left alone: writing it would only echo.
function setTop(el: HTMLElement, top: number): void {
  const max = el.scrollHeight - el.clientHeight;
  if (Math.abs(el.scrollTop - Math.min(top, max)) > 1) el.scrollTop = top;
}

// A pane the layout hides has no height and reads as scrolled to its end: it can neither lead
// nor follow.
const hidden = (el: HTMLElement): boolean => el.clientHeight === 0;

/** What scroll synchronisation reads of the source editor. */
export interface ScrollSource {
  getView(): EditorView;
}

/** Keeps editor and preview scrolled to the same block, both ways, and scrolls to outline targets. */
export class ScrollSync {
  private readonly offs: Array<() => void> = [];
  private readonly view: EditorView | null = null;
  private readonly editorScroll: HTMLElement | null = null;
  private readonly previewScroll: HTMLElement | null = null;
  private readonly previewContent: HTMLElement | null = null;
  private currentBlocks: readonly MountedBlock[] = [];
  private isSyncingRight = false;
  private isSyncingLeft = false;
  private readonly releaseRightSync = debounce(() => (this.isSyncingRight = false), LOCK_RELEASE_MS);
  private readonly releaseLeftSync = debounce(() => (this.isSyncingLeft = false), LOCK_RELEASE_MS);
  private editorFrame: number | null = null;
  private previewFrame: number | null = null;
  private resizeFrame: number | null = null;
  // The pane last set by the other one. Its scroll events are echoes until the user acts on it
  // (wheel, pointer, key): the editor measures the lines it scrolled to and corrects its scroll top
  // in later frames, and the preview's images and charts change heights above the top, each long
  // after the time lock; such an echo driving the other pane again made both jump back and forth.
  private follower: Pane | null = null;
  // The heading an outline click scrolls the preview to, while the smooth scroll runs.
  private outlineTarget: HTMLElement | null = null;
  private readonly sizes: ResizeObserver | null = null;
  private destroyed = false;

  constructor(
    editor: ScrollSource | null | undefined,
    previewScroll: HTMLElement | null | undefined,
    bus: EventBus,
    // What keeps a long preview's far blocks out of the layout: it tells their places.
    private readonly offscreen: OffscreenBlocks | null = null,
  ) {
    const view = editor?.getView() ?? null;
    const editorScroll = view?.scrollDOM ?? null;
    if (!view || !editorScroll || !previewScroll) return;
    this.view = view;
    this.editorScroll = editorScroll;
    this.previewScroll = previewScroll;
    const content = Array.from(previewScroll.children).find((el) => el.classList.contains(RENDER_CLASS));
    this.previewContent = (content as HTMLElement | undefined) ?? previewScroll;
    // Offsets of the content's children are then measured from the scroller.
    previewScroll.style.position = 'relative';
    const takeOver = (pane: Pane) => () => {
      this.outlineTarget = null;
      if (this.follower === pane) this.follower = null;
    };
    this.offs.push(
      bus.on(
        'preview:rendered',
        (p) => (this.currentBlocks = (p.blocks as MountedBlock[] | undefined) ?? []),
      ),
      bus.on('sidebar:toc-click', ({ id }) => this.scrollToTarget(id)),
      addDomListener(editorScroll, 'scroll', () => this.onEditorScroll(), { passive: true }),
      addDomListener(previewScroll, 'scroll', () => this.onPreviewScroll(), { passive: true }),
      addDomListener(previewScroll, 'scrollend', () => this.onOutlineArrived(), { passive: true }),
      ...USER_INPUT.map((type) => addDomListener(editorScroll, type, takeOver('editor'), { passive: true })),
      ...USER_INPUT.map((type) =>
        addDomListener(previewScroll, type, takeOver('preview'), { passive: true }),
      ),
    );
    // A pane that changes size (the divider dragged, the window resized, the preview's text
    // reflowed) keeps its scroll top but not what it shows there: map again from the leading pane.
    const Observer = previewScroll.ownerDocument.defaultView?.ResizeObserver;
    if (Observer) {
      this.sizes = new Observer(() => this.onResize());
      for (const el of [editorScroll, previewScroll, this.previewContent]) this.sizes.observe(el);
      this.offs.push(() => this.sizes?.disconnect());
    }
  }

  /** The preview scroll top that shows the block holding a 0-based editor line. */
  getPreviewScrollTopForLine(line: number): number {
    const blocks = this.currentBlocks;
    if (blocks.length === 0 || !this.previewContent) return 0;
    let lo = 0;
    let hi = blocks.length - 1;
    let found = 0;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (blocks[mid].startLine <= line) {
        found = mid;
        lo = mid + 1;
      } else hi = mid - 1;
    }
    return this.topAt(found) ?? 0;
  }

  /** The 0-based start line of the block at the preview's scroll top. */
  getLineForPreviewScroll(): number {
    const content = this.previewContent;
    const scroll = this.previewScroll;
    if (!content || !scroll || content.children.length === 0) return 0;
    const target = scroll.scrollTop + SLACK_PX;
    let lo = 0;
    let hi = content.children.length - 1;
    let found = 0;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if ((this.topAt(mid) ?? 0) <= target) {
        found = mid;
        lo = mid + 1;
      } else hi = mid - 1;
    }
    return this.currentBlocks[found]?.startLine ?? 0;
  }

  // The offset top of the content's child AT, also while it is out of the layout.
  private topAt(at: number): number | null {
    if (this.offscreen) return this.offscreen.topAt(at);
    const el = this.previewContent?.children[at] as HTMLElement | undefined;
    return el ? el.offsetTop : null;
  }

  /** Cancels the pending frames and timers and removes the listeners; only once. */
  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    this.releaseRightSync.cancel();
    this.releaseLeftSync.cancel();
    for (const frame of [this.editorFrame, this.previewFrame, this.resizeFrame]) {
      if (frame !== null) cancelAnimationFrame(frame);
    }
    this.editorFrame = this.previewFrame = this.resizeFrame = null;
    releaseAll(this.offs);
  }

  private onEditorScroll(): void {
    // The echo of the preview driving the editor.
    if (this.isSyncingLeft || this.outlineTarget !== null) return;
    if (this.follower === 'editor') return this.realign(() => this.mapPreviewToEditor());
    this.isSyncingRight = true;
    this.releaseRightSync();
    if (this.editorFrame !== null) cancelAnimationFrame(this.editorFrame);
    this.editorFrame = requestAnimationFrame(() => {
      this.editorFrame = null;
      this.mapEditorToPreview();
    });
  }

  private onPreviewScroll(): void {
    if (this.isSyncingRight) return;
    if (this.follower === 'preview') return this.realign(() => this.mapEditorToPreview());
    this.isSyncingLeft = true;
    this.releaseLeftSync();
    if (this.previewFrame !== null) cancelAnimationFrame(this.previewFrame);
    this.previewFrame = requestAnimationFrame(() => {
      this.previewFrame = null;
      const target = this.outlineTarget;
      if (target && Math.abs(this.previewScroll!.scrollTop - this.topOf(target)) <= 1)
        this.outlineTarget = null;
      this.mapPreviewToEditor();
    });
  }

  private onResize(): void {
    // A smooth scroll to a heading is still on its way; it arrives on its own.
    this.realign(() => {
      if (this.outlineTarget !== null) return;
      if (this.follower === 'editor') this.mapPreviewToEditor();
      else this.mapEditorToPreview();
    });
  }

  // The follower moved on its own (the editor correcting its line heights, a drawing above the
  // preview's top changing height) or a pane changed size: the follower is set from the leader
  // again, once per frame, and the leader stays where the user put it.
  private realign(map: () => void): void {
    if (this.resizeFrame !== null) return;
    this.resizeFrame = requestAnimationFrame(() => {
      this.resizeFrame = null;
      map();
    });
  }

  private mapEditorToPreview(): void {
    const ed = this.editorScroll!;
    const pv = this.previewScroll!;
    if (hidden(ed) || hidden(pv)) return;
    this.follower = 'preview';
    if (ed.scrollTop >= ed.scrollHeight - ed.clientHeight - EDGE_PX) setTop(pv, pv.scrollHeight);
    else if (ed.scrollTop <= EDGE_PX) setTop(pv, 0);
    else {
      const view = this.view!;
      const block = view.lineBlockAtHeight(ed.scrollTop);
      const line = view.state.doc.lineAt(block.from).number;
      setTop(pv, this.getPreviewScrollTopForLine(line - 1));
    }
  }

  private mapPreviewToEditor(): void {
    const ed = this.editorScroll!;
    const pv = this.previewScroll!;
    if (hidden(ed) || hidden(pv)) return;
    this.follower = 'editor';
    if (pv.scrollTop >= pv.scrollHeight - pv.clientHeight - EDGE_PX) setTop(ed, ed.scrollHeight);
    else if (pv.scrollTop <= EDGE_PX) setTop(ed, 0);
    else {
      const view = this.view!;
      const doc = view.state.doc;
      const number = Math.min(this.getLineForPreviewScroll() + 1, doc.lines);
      setTop(ed, view.lineBlockAt(doc.line(number).from).top);
    }
  }

  // The preview's scroll top that puts an element at its top edge, as far as the preview scrolls.
  private topOf(target: HTMLElement): number {
    const pv = this.previewScroll!;
    const top = this.offscreen ? this.offscreen.topOf(target) : target.offsetTop;
    return Math.max(0, Math.min(top, pv.scrollHeight - pv.clientHeight));
  }

  // Drawings above the heading may have changed height while the preview scrolled: the scroll
  // ends where the heading is now.
  private onOutlineArrived(): void {
    const target = this.outlineTarget;
    this.outlineTarget = null;
    if (!target || !target.isConnected) return;
    const pv = this.previewScroll!;
    const top = this.topOf(target);
    if (Math.abs(pv.scrollTop - top) > 1) pv.scrollTop = top;
  }

  private scrollToTarget(id: string): void {
    const pv = this.previewScroll;
    const content = this.previewContent;
    if (!id || !pv || !content) return;
    // Inside the rendered document only: a heading named like one of the page's own elements
    // ("# dreva-root") must not find that element.
    const elements = Array.from(content.querySelectorAll<HTMLElement>('[id], [data-hash]'));
    const target =
      elements.find((el) => el.id === id) ?? elements.find((el) => el.getAttribute('data-hash') === id);
    if (!target) return;
    const top = this.topOf(target);
    // The preview leads now; the editor follows through the preview's scroll events.
    this.follower = 'editor';
    // Already there: no scroll event would end the wait.
    if (Math.abs(pv.scrollTop - top) <= 1) return;
    // Blocks laid out on the way to a heading out of the layout would end a smooth scroll.
    if (this.offscreen?.isActive) {
      this.offscreen.reveal(target);
      return;
    }
    this.outlineTarget = target;
    pv.scrollTo({ top, behavior: 'smooth' });
  }
}
