import type { Transaction } from '@codemirror/state';
import type { EventBus } from '../core/event-bus';
import type { Logger } from '../core/logger';
import type { BlockParser, InlineParser, SyntaxOptions } from '../markdown';
import { afterPaint } from './after-paint';
import { debounce, type Debounced } from './debounce';
import type { PreviewEngines } from './engines';
import { pageHighlighter } from './highlight';
import { addToBurst, burstLineChanges, type EditBurst } from './line-changes';
import type { PreviewRenderer, RenderResult, ThemeSource } from './preview-renderer';
import { PARTED_RENDER_CHARS, RENDERER_FAILED, type RendererCode } from './renderer-code';
import type { LazyImport } from '../core/lazy-import';

/**
 * Quiet time after the last edit before the preview renders: long enough that a burst of typing
 * renders once, short enough that the preview still seems to follow the keys. When the last
 * render of an edit in short lines cost more (a long document), the wait is that cost, up to
 * LONG_LINE_DEBOUNCE_MS: a render that began in a short pause between keys held the keys after
 * it back, and at 40 keys a second they fell seconds behind.
 */
export const RENDER_DEBOUNCE_MS = 50;
/**
 * An edit in a line longer than this (UTF-16 units) may wait longer for the preview: rendering
 * the line's block again can cost more than the editor's own frame, and while keys come faster
 * than it, each would wait for the one before it.
 */
export const LONG_LINE_CHARS = 1 << 16;
/**
 * The longest quiet time before the preview renders an edit in such a line. Within it the wait
 * is what the last render cost with the frame after it (at least RENDER_DEBOUNCE_MS): a cheap
 * render follows the key at once, a dear one only a pause in the typing. Until a render has been
 * measured, this.
 */
export const LONG_LINE_DEBOUNCE_MS = 1000;

/** Whether a change of TRANSACTIONS falls in a line longer than LONG_LINE_CHARS. */
function inLongLine(transactions: readonly Transaction[]): boolean {
  return transactions.some((tr) => {
    let long = false;
    tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
      const { doc } = tr.state;
      long ||= doc.lineAt(fromB).length > LONG_LINE_CHARS || doc.lineAt(toB).length > LONG_LINE_CHARS;
    });
    return long;
  });
}
/** Class of the preview scroller that the pane's content sits in. */
export const PREVIEW_SCROLL_CLASS = 'dreva-preview';
/** The pane's name among the renderers of documents: its documents' styles stay in its mount. */
export const PREVIEW_SCOPE = 'preview';
/** Class the scroller gets while a maximum width applies. */
export const CONSTRAINED_CLASS = 'dreva-preview--constrained';
/** Custom property carrying the maximum width. */
export const MAX_WIDTH_PROPERTY = '--dreva-preview-max-width';
/**
 * A document longer than this (UTF-16 units) is not previewed: its tree and elements would take
 * more memory than the machine may have. The editor keeps it; a shorter text is previewed again.
 */
export const PREVIEW_LIMIT_CHARS = 16 * 1024 * 1024;
/** Class of the notice shown instead of the preview of a document past the limit. */
export const TOO_LONG_CLASS = 'dreva-preview-too-long';

/** The notice shown instead of the preview of a text of LENGTH units. */
export function tooLongNotice(length: number): string {
  const mb = (units: number) => (units / (1024 * 1024)).toFixed(1);
  return `文档过大（${mb(length)} MB），已暂停预览；文档小于 ${mb(PREVIEW_LIMIT_CHARS)} MB 时恢复预览。`;
}

/** Console text in front of a failed load of the code highlighter. */
const HIGHLIGHTER_FAILED = 'code highlighter failed to load:';
/** Console text in front of a render that threw. */
export const RENDER_FAILED = 'preview render failed:';

/** The editor shell's `preview` option. */
export interface PreviewOptions {
  /** The renderer's chunk, with the Markdown dialect shown. */
  rendererCode: LazyImport<RendererCode>;
  maxWidth?: number | string | null;
  engines?: PreviewEngines;
  transformerEngineOptions?: {
    inlineParsers?: Record<number, InlineParser>;
    blockParsers?: Record<number, BlockParser>;
    syntaxOptions?: SyntaxOptions;
  };
}

/** A text and, from the editor, its document, whose length is known without joining it. */
type Change = { readonly markdown: string; readonly doc?: { readonly length: number } };

/** Feeds editor changes to the preview renderer, paced by a debounce, and announces every render. */
export class PreviewPane {
  private readonly eventBus: EventBus;
  private readonly logger: Logger;
  private readonly debug: boolean;
  private readonly mount: HTMLElement;
  private readonly scrollEl: HTMLElement;
  // Null until the renderer's chunk is in: the changes wait for it.
  private renderer: PreviewRenderer | null = null;
  private readonly rendererReady: Promise<PreviewRenderer | null>;
  private engines: PreviewEngines | undefined;
  // Whether a change came before the renderer was there.
  private changedBeforeRenderer = false;
  // The latest change, its text read only by a render: a burst of keystrokes inside the debounce
  // joins a long document once.
  private lastChange: Change = { markdown: '' };
  // The edits since the last render, and whether one of them falls in a long line: asked of each
  // key's transactions once, not of every one since the last render at each key (a burst of
  // typing renders once, at its end).
  private pending: EditBurst | null = null;
  private pendingInLongLine = false;
  // When the last edit came and the frame after the last measured render was painted, and
  // whether the pending edits came after a pause of both.
  private lastEditAt = -Infinity;
  private lastPaintedAt = -Infinity;
  private pendingAfterPause = false;
  private readonly scheduleRender: Debounced<[]>;
  // The frame after the latest edit, until it has been painted: what cancels the wait for it; and
  // whether the quiet time ended before it. A render begun then (the editor's frame was late: a
  // very long line to lay out) held the key's frame back by the whole render.
  private cancelEditFrame: (() => void) | null = null;
  private renderOnEditFrame = false;
  private readonly offs = new Set<() => void>();
  // A long document's first render waits for the editor's first frame to be painted.
  private cancelFirstRender: (() => void) | null = null;
  // A first render waiting for the frame after the text: what starts it now instead.
  private startFirstRender: (() => void) | null = null;
  // A long first render waiting for the code highlighter: settles once it has started.
  private highlighterWait: Promise<void> | null = null;
  // Edits that came while the renderer was still mounting a render in parts.
  private renderAfterBuild = false;
  // What the last render cost the page, from its start until the frame after it was painted
  // (the frame lays out what it put in); null while unknown.
  private renderCost: number | null = null;
  // The same of the last render of edits in short lines alone.
  private shortLineCost: number | null = null;
  private cancelCostProbe: (() => void) | null = null;
  private cancelPreload: (() => void) | null;
  private cancelLoad: (() => void) | null = null;
  // Whether the mount holds the notice of a document past the limit instead of a preview.
  private tooLong = false;
  private destroyed = false;

  constructor(
    mount: HTMLElement,
    theme: ThemeSource,
    eventBus: EventBus,
    logger: Logger,
    options: PreviewOptions,
  ) {
    const opts: PreviewOptions = { ...options };
    this.eventBus = eventBus;
    this.logger = logger;
    this.debug = eventBus.isDebug();
    this.mount = mount;
    this.scheduleRender = debounce(
      () => {
        // A hidden page paints no frames: it renders at the end of the quiet time.
        if (this.cancelEditFrame && this.mount.ownerDocument.visibilityState !== 'hidden')
          this.renderOnEditFrame = true;
        else this.flushRender();
      },
      () => this.pendingQuiet(),
    );
    const parent = mount.parentElement;
    this.scrollEl = parent && parent.classList.contains(PREVIEW_SCROLL_CLASS) ? parent : mount;
    this.engines = opts.engines;
    const create = ({ PreviewRenderer, dialect }: RendererCode): PreviewRenderer | null => {
      if (this.destroyed) return null;
      this.renderer = new PreviewRenderer({
        mount,
        scope: PREVIEW_SCOPE,
        dialect,
        theme,
        eventBus,
        logger,
        inlineParsers: opts.transformerEngineOptions?.inlineParsers,
        blockParsers: opts.transformerEngineOptions?.blockParsers,
        syntaxOptions: opts.transformerEngineOptions?.syntaxOptions,
        engines: this.engines,
      });
      return this.renderer;
    };
    const loaded = opts.rendererCode.current;
    this.rendererReady = loaded
      ? Promise.resolve(create(loaded))
      : this.loadRenderer(opts.rendererCode, create);
    const rerender = () => {
      if (this.lastMarkdown !== '') this.onEditorChange(this.lastMarkdown);
    };
    this.offs.add(eventBus.on('editor:change', (change) => this.onEditorChange(change, change.tr)));
    this.offs.add(eventBus.on('theme:ld', rerender));
    this.offs.add(eventBus.on('theme:skin', rerender));
    if (opts.maxWidth !== undefined && opts.maxWidth !== null) {
      const width = typeof opts.maxWidth === 'number' ? `${opts.maxWidth}px` : opts.maxWidth;
      this.scrollEl.style.setProperty(MAX_WIDTH_PROPERTY, width);
      this.scrollEl.classList.add(CONSTRAINED_CLASS);
    }
    this.offs.add(eventBus.on('preview:force-refresh', () => this.forceRefresh()));
    // The code highlighter is not needed for the first frame: it loads after it, beside the renderer.
    this.cancelPreload = afterPaint(() => {
      this.cancelPreload = null;
      pageHighlighter.load().catch((error: unknown) => this.logger.logE(HIGHLIGHTER_FAILED, error));
    });
  }

  // The renderer's chunk is fetched once the first frame is painted; the changes that came
  // meanwhile render when it is in.
  private loadRenderer(
    code: LazyImport<RendererCode>,
    create: (code: RendererCode) => PreviewRenderer | null,
  ): Promise<PreviewRenderer | null> {
    return new Promise<void>((painted) => {
      this.cancelLoad = afterPaint(painted);
    })
      .then(() => {
        this.cancelLoad = null;
        return code.load();
      })
      .then(create)
      .then(
        (renderer) => {
          if (renderer && this.changedBeforeRenderer) this.onEditorChange(this.lastChange);
          return renderer;
        },
        (error: unknown) => {
          this.logger.logE(RENDERER_FAILED, error);
          return null;
        },
      );
  }

  /** The parser store of the editor's current text (a pending render runs first), or null. */
  getStore(): unknown {
    this.flushPending();
    return this.renderer?.getStore() ?? null;
  }

  /**
   * Brings the preview to the editor's text at once, for what reads the whole of it (an export):
   * the edits waiting for the debounce, the rest of a render in parts and the edits made meanwhile.
   */
  async settle(): Promise<void> {
    const renderer = await this.rendererReady;
    if (!renderer) return;
    this.startFirstRender?.();
    await this.highlighterWait;
    if (this.destroyed) return;
    this.flushPending();
    renderer.finishBuild();
    // The edits made during the build.
    this.flushPending();
  }

  // The render that waits for the quiet time or for the editor's frame, now.
  private flushPending(): void {
    this.scheduleRender.flush();
    if (!this.renderOnEditFrame) return;
    this.renderOnEditFrame = false;
    this.flushRender();
  }

  private cancelPending(): void {
    this.scheduleRender.cancel();
    this.renderOnEditFrame = false;
  }

  // Waits for the frame after an edit anew: the last one painted did not show it.
  private awaitEditFrame(): void {
    this.cancelEditFrame?.();
    this.renderOnEditFrame = false;
    this.cancelEditFrame = afterPaint(() => {
      this.cancelEditFrame = null;
      if (!this.renderOnEditFrame) return;
      this.renderOnEditFrame = false;
      this.flushRender();
    });
  }

  /** Draws the diagrams and charts of a copy of the preview for an export in the light palette. */
  async drawForExport(copy: HTMLElement): Promise<void> {
    await (await this.rendererReady)?.drawForExport(copy);
  }

  /** Replaces the on-demand engines. */
  setEngines(engines: PreviewEngines | undefined): void {
    this.engines = engines;
    this.renderer?.setEngines(engines);
  }

  /** Takes a new text and its transactions; renders at once while nothing is shown, else debounced. */
  onEditorChange(markdown: string | Change, transactions?: readonly Transaction[] | null): void {
    this.lastChange = typeof markdown === 'string' ? { markdown } : markdown;
    if (!this.renderer) {
      // The first render takes the whole text: there is nothing to apply the edits to.
      this.changedBeforeRenderer = true;
      return;
    }
    if (transactions && transactions.length > 0) {
      const now = performance.now();
      const paused =
        !this.cancelCostProbe && now - Math.max(this.lastEditAt, this.lastPaintedAt) >= LONG_LINE_DEBOUNCE_MS;
      this.lastEditAt = now;
      this.pendingAfterPause = (this.pending === null || this.pendingAfterPause) && paused;
      this.pending = addToBurst(this.pending, transactions);
      this.pendingInLongLine ||= inLongLine(transactions);
      this.awaitEditFrame();
    }
    // Not the length of the child list: that counts every block of a long document.
    if (this.mount.firstElementChild === null && !this.renderer.isBuilding) {
      this.cancelPending();
      if (this.cancelFirstRender) return;
      if (this.lastChange.markdown.length < PARTED_RENDER_CHARS) {
        this.flushRender();
        return;
      }
      // The text shows in the editor first; the preview follows in parts.
      const start = () => {
        this.cancelFirstRender = null;
        this.startFirstRender = null;
        this.flushRender();
      };
      const cancel = afterPaint(start);
      this.cancelFirstRender = () => {
        cancel();
        this.startFirstRender = null;
      };
      this.startFirstRender = () => {
        cancel();
        start();
      };
      return;
    }
    this.scheduleRender();
  }

  // The quiet time before the pending edits render: the cost of the last render of their kind,
  // within RENDER_DEBOUNCE_MS and LONG_LINE_DEBOUNCE_MS. An edit in a long line that comes before
  // the frame after the last render waits the longest: that render is still being paid for. With
  // no render measured (a long document's render in parts tells nothing), the usual wait: its
  // render is measured, where the longest wait held every first key after such an open a second.
  // A lone edit in a long line, after the keys and the last render's frame left the page quiet
  // that long, waits the usual time too: the wait is for the keys that follow a key, and the
  // preview followed a single key a second late.
  private pendingQuiet(): number {
    if (this.pendingInLongLine && this.pendingAfterPause) return RENDER_DEBOUNCE_MS;
    const cost = this.pendingInLongLine
      ? (this.renderCost ?? (this.cancelCostProbe ? LONG_LINE_DEBOUNCE_MS : RENDER_DEBOUNCE_MS))
      : (this.shortLineCost ?? RENDER_DEBOUNCE_MS);
    return Math.min(LONG_LINE_DEBOUNCE_MS, Math.max(RENDER_DEBOUNCE_MS, cost));
  }

  private get lastMarkdown(): string {
    return this.lastChange.markdown;
  }

  /** Cancels a pending render, releases the listeners and the renderer. */
  destroy(): void {
    this.destroyed = true;
    this.cancelPending();
    this.cancelEditFrame?.();
    this.cancelFirstRender?.();
    this.cancelFirstRender = null;
    this.cancelPreload?.();
    this.cancelLoad?.();
    this.cancelCostProbe?.();
    for (const off of this.offs) off();
    this.offs.clear();
    this.renderer?.destroy();
  }

  private flushRender(): void {
    const renderer = this.renderer;
    if (!renderer) return;
    // The edits wait for the render in parts (its far notes too), and then apply to the whole of it.
    if (renderer.isBuilding) {
      if (!this.renderAfterBuild) renderer.whenBuilt(() => this.afterBuild());
      this.renderAfterBuild = true;
      return;
    }
    const change = this.lastChange;
    const short = !this.pendingInLongLine;
    const burst = this.takePending();
    if (this.limited(renderer, change)) return;
    if (this.mount.firstElementChild === null) {
      // A long text is not rendered twice: its code waits for the highlighter.
      const loading = change.markdown.length >= PARTED_RENDER_CHARS ? renderer.loadHighlighter() : null;
      if (!loading) {
        this.renderFirst(renderer, change);
        return;
      }
      // Meanwhile an edit renders nothing: this render takes the latest text.
      this.cancelFirstRender = () => {};
      const go = () => {
        this.cancelFirstRender = null;
        this.highlighterWait = null;
        this.takePending();
        if (!this.destroyed) this.renderFirst(renderer, this.lastChange);
      };
      this.highlighterWait = loading.then(go, (error: unknown) => {
        this.logger.logE(HIGHLIGHTER_FAILED, error);
        go();
      });
      return;
    }
    this.run(
      renderer,
      false,
      () => renderer.render(change, burstLineChanges(burst), burst),
      change,
      undefined,
      short,
    );
  }

  // The edits since the last render, which the next render takes; none are left pending.
  private takePending(): EditBurst | null {
    const burst = this.pending;
    this.pending = null;
    this.pendingInLongLine = false;
    this.pendingAfterPause = false;
    return burst;
  }

  // A first render builds every element, and a render in parts ends in a later task with only
  // its last blocks: neither tells what rendering a block again costs, and a keystroke after an
  // open of 100,000 quote marks waited the open's half second.
  private renderFirst(renderer: PreviewRenderer, change: Change): void {
    try {
      renderer.renderInParts(change.markdown, (finish) => this.built(renderer, change, finish, null));
    } catch (error) {
      this.failed(renderer, error);
    }
  }

  // The end of a render in parts: announced like any render; the edits made meanwhile then wait
  // for a pause in the keys like any other (the keys that came during the build may still come).
  private built(
    renderer: PreviewRenderer,
    change: Change,
    finish: () => RenderResult,
    start: number | null,
  ): void {
    this.run(renderer, false, finish, change, start);
  }

  // Once nothing of a render in parts is left: the edits made meanwhile wait for a pause in the
  // keys like any other (the keys that came during the build may still come).
  private afterBuild(): void {
    if (this.destroyed || !this.renderAfterBuild) return;
    this.renderAfterBuild = false;
    this.scheduleRender();
  }

  // Shows the notice instead of a text past the limit, and takes it away again for a shorter one;
  // true while it shows.
  private limited(renderer: PreviewRenderer, change: Change): boolean {
    // The editor's document tells its length without joining it.
    const length = change.doc?.length ?? change.markdown.length;
    if (length <= PREVIEW_LIMIT_CHARS) {
      if (this.tooLong) this.mount.replaceChildren();
      this.tooLong = false;
      return false;
    }
    renderer.resetSession();
    const notice = this.mount.ownerDocument.createElement('p');
    notice.className = TOO_LONG_CLASS;
    notice.textContent = tooLongNotice(length);
    this.mount.replaceChildren(notice);
    this.tooLong = true;
    this.eventBus.emit('preview:rendered', {
      markdown: change.markdown,
      html: '',
      ast: null,
      blocks: [],
      toc: [],
      partial: false,
      changedStartLines: [],
    });
    return true;
  }

  // The cost of a render that began at START, once the frame after it has been painted.
  // SHORT: the render took only edits in short lines.
  private measureCost(start: number | null, short: boolean): void {
    this.cancelCostProbe?.();
    this.cancelCostProbe = null;
    this.renderCost = null;
    if (start === null) return;
    this.cancelCostProbe = afterPaint(() => {
      this.cancelCostProbe = null;
      this.lastPaintedAt = performance.now();
      this.renderCost = this.lastPaintedAt - start;
      if (short) this.shortLineCost = this.renderCost;
    });
  }

  private failed(renderer: PreviewRenderer, error: unknown): void {
    // The mount may be half updated: forget the session so the next render rebuilds it.
    this.logger.logE(RENDER_FAILED, error);
    renderer.resetSession();
  }

  private forceRefresh(): void {
    const renderer = this.renderer;
    // Without the renderer nothing is shown yet: its first render takes the latest text.
    if (!renderer || this.lastMarkdown === '') return;
    this.cancelPending();
    this.renderAfterBuild = false;
    this.takePending();
    if (this.limited(renderer, this.lastChange)) return;
    const top = this.scrollEl.scrollTop;
    this.run(renderer, true, () => renderer.renderFull(this.lastMarkdown));
    this.scrollEl.scrollTop = top;
  }

  // Renders; START is when the render began, or null when its cost is not that of a render;
  // SHORT: it takes only edits in short lines.
  private run(
    renderer: PreviewRenderer,
    forced: boolean,
    render: () => RenderResult,
    change = this.lastChange,
    start: number | null = performance.now(),
    short = false,
  ): void {
    const began = start ?? performance.now();
    let result: RenderResult;
    try {
      result = render();
    } catch (error) {
      this.failed(renderer, error);
      return;
    }
    const elapsed = this.debug ? performance.now() - began : 0;
    this.measureCost(start, short);
    const payload = {
      // Joined only when a listener reads it, like the outer HTML below.
      get markdown() {
        return change.markdown;
      },
      // Composed only when a listener reads it: the outer HTML of a long document is not free.
      get html() {
        return result.html;
      },
      ast: result.ast,
      blocks: result.blocks,
      toc: renderer.getToc(),
      partial: result.partial,
      changedStartLines: forced ? [] : (result.changedStartLines ?? []),
      ...(this.debug ? { [result.partial ? 'incrementalRenderMs' : 'fullRenderMs']: elapsed } : {}),
    };
    this.eventBus.emit('preview:rendered', payload);
  }
}
