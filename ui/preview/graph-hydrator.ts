import {
  loadEngine,
  type ChartEngine,
  type ChartInstance,
  type EngineKind,
  type EngineOf,
  type MathEngine,
  type MermaidEngine,
  type PreviewEngines,
} from './engines';
import { afterPaint } from './after-paint';
import { safeChartOptions } from './chart-options';
import { diagramSourceWithoutHandlers, mermaidSettings, safeDiagramSvg } from './diagram-settings';
import { GraphCache } from './graph-cache';

/** Attribute that marks an element as engine output, a queued diagram or a fallback. */
export const HYDRATED_ATTR = 'data-dreva-hydrated';
/** Class added to the element that shows a source its engine could not draw. */
export const FALLBACK_CLASS = 'dreva-graph-fallback';
/** Height of a drawn chart. */
export const CHART_HEIGHT = '400px';

const MERMAID_ID_PREFIX = 'dreva-mmd-';
/** Longest stretch of typesetting before the page gets a turn: thousands of formulas take seconds. */
export const MATH_SLICE_MS = 30;
/** Typeset formulas up to this many go in at once; more go in in parts, each laid out on its own. */
export const MATH_DRAW_AT_ONCE = 500;
/** How long a part (its formulas put in and laid out) should take; the next part's size follows. */
export const MATH_PART_MS = 150;
/** The number of formulas in the first part, and the fewest in any. */
export const MATH_FIRST_PART = 100;

/** The placeholder selectors of each kind, and the data attribute holding its source. */
export const PLACEHOLDERS: Record<EngineKind, { selector: string; attr: string }> = {
  math: { selector: '.dreva-math-latex[data-latex]', attr: 'data-latex' },
  echarts: { selector: '.dreva-echarts__img[data-echarts]', attr: 'data-echarts' },
  mermaid: { selector: '.dreva-mermaid__img[data-mermaid]', attr: 'data-mermaid' },
};

const KIND_ORDER: readonly EngineKind[] = ['math', 'echarts', 'mermaid'];
const COPIED_ATTRS = ['data-latex', 'data-inline', 'data-echarts', 'data-mermaid'];

/** The placeholder text helpers of the dialect that hydration shares. */
export interface PlaceholderCodec {
  base64UrlDecode(text: string): string;
  parseChartOptions(text: string): unknown;
}

// Mermaid writes elements with the render id into the page, so ids must differ across every
// hydrator of the page, not only within one.
const mermaidIds = { next: 0 };

/** The cache key of a formula's placeholder or typeset element: its mode and TeX. */
export function mathKey(el: Element): string {
  return `math|${el.getAttribute('data-inline') === 'true'}|${el.getAttribute('data-latex') ?? ''}`;
}

/** Replaces math, diagram and chart placeholders in the mount with the output of their engines. */
export class GraphHydrator {
  private readonly mount: HTMLElement;
  private readonly codec: PlaceholderCodec;
  private engines: PreviewEngines = {};
  private resolved: Partial<Record<EngineKind, Promise<unknown>>> = {};
  private readonly cache = new GraphCache();
  private readonly charts = new Map<Element, ChartInstance>();
  // A chart made or left while its pane was hidden (edit-only layout) has no size to draw in:
  // whenever a chart's element changes size, the chart is laid out again.
  private readonly sizes: ResizeObserver | null;
  private mermaidQueue: Promise<void> = Promise.resolve();
  private generation = 0;
  private dark = false;
  // Diagram and chart elements of each kind in page order, as they stood before the render that
  // the next `hydrate` follows.
  private before: Partial<Record<EngineKind, Element[]>> | null = null;
  // Whether a math hydration stopped before it drew all of its placeholders: the next one looks
  // for them in the whole mount, not only in what its render put in.
  private mathUnfinished = false;

  /** `documentScope`: the class of the document box the diagrams are drawn in; every box by default. */
  constructor(
    mount: HTMLElement,
    codec: PlaceholderCodec,
    private readonly documentScope?: string,
  ) {
    this.mount = mount;
    this.codec = codec;
    const Observer = mount.ownerDocument.defaultView?.ResizeObserver;
    this.sizes = Observer
      ? new Observer((entries) => {
          for (const entry of entries) this.charts.get(entry.target)?.resize();
        })
      : null;
  }

  /** Whether an engine is configured for the kind. */
  has(kind: EngineKind): boolean {
    return this.engines[kind] !== undefined && this.engines[kind] !== null;
  }

  /** Takes new engines, forgetting loads, cached output and charts of the old ones. */
  setEngines(engines: PreviewEngines | undefined): void {
    this.reset();
    this.engines = { ...(engines ?? {}) };
    this.resolved = {};
    this.cache.clear();
  }

  /** Voids late results: queued diagrams are waiting again. */
  invalidate(): void {
    this.generation += 1;
    for (const el of Array.from(this.mount.querySelectorAll(`[${HYDRATED_ATTR}="pending"]`))) {
      el.removeAttribute(HYDRATED_ATTR);
    }
  }

  /** `invalidate`, and every chart disposed. */
  reset(): void {
    this.invalidate();
    this.disposeCharts();
  }

  /** `reset`, and no engines any more. */
  destroy(): void {
    this.reset();
    this.sizes?.disconnect();
    this.engines = {};
    this.resolved = {};
  }

  /**
   * Remembers the drawn diagrams and charts before a render replaces blocks; `hydrate` uses them.
   * `scope`: only the elements an update took out of the mount hold drawings that can go.
   */
  noteDrawings(scope?: readonly Element[]): void {
    this.before ??= {
      math: this.select(`.dreva-math-latex[${HYDRATED_ATTR}="math"]`, scope),
      echarts: this.elementsOf('echarts', scope),
      mermaid: this.elementsOf('mermaid', scope),
    };
  }

  /**
   * Draws every waiting placeholder; engines load the first time a placeholder of theirs waits.
   * `scope`: after an update only the elements it added can hold new placeholders.
   */
  hydrate(isDark: boolean, scope?: readonly Element[]): void {
    this.dark = isDark;
    const oldMath = this.keepOldDrawings(scope);
    this.disposeDetachedCharts();
    for (const kind of KIND_ORDER) {
      if (!this.has(kind)) continue;
      if (this.waiting(kind, scope).length === 0 && !(kind === 'math' && this.mathUnfinished)) continue;
      const generation = this.generation;
      this.engine(kind).then(
        (engine) => {
          if (generation === this.generation) this.hydrateKind(kind, engine, generation, oldMath, scope);
        },
        () => {
          if (generation === this.generation) this.fallbackAll(kind);
        },
      );
    }
  }

  /** Redraws charts and diagrams for a new mode; math and fallbacks stay. */
  retheme(isDark: boolean): void {
    if (isDark === this.dark) return;
    this.dark = isDark;
    this.invalidate();
    if (this.has('echarts')) {
      this.disposeCharts();
      this.restore('.dreva-echarts__canvas', 'dreva-echarts__img', 'data-echarts');
    }
    if (this.has('mermaid')) this.restore('.dreva-mermaid__svg', 'dreva-mermaid__img', 'data-mermaid');
    this.hydrate(isDark);
  }

  private engine<K extends EngineKind>(kind: K): Promise<EngineOf[K]> {
    let op = this.resolved[kind] as Promise<EngineOf[K]> | undefined;
    if (!op) {
      op = loadEngine(kind, this.engines[kind]!, this.mount.ownerDocument.defaultView);
      // A failed load stays failed, and is handled by every hydration that asks.
      op.catch(() => undefined);
      this.resolved[kind] = op;
    }
    return op;
  }

  private elementsOf(kind: 'echarts' | 'mermaid', scope?: readonly Element[]): Element[] {
    return this.select(PLACEHOLDERS[kind].selector, scope);
  }

  // The elements matching a selector in the mount, or in the scope's elements and below them.
  private select(selector: string, scope?: readonly Element[]): Element[] {
    if (!scope) return Array.from(this.mount.querySelectorAll(selector));
    const found: Element[] = [];
    for (const root of scope) {
      if (root.matches(selector)) found.push(root);
      for (const el of Array.from(root.querySelectorAll(selector))) found.push(el);
    }
    return found;
  }

  // An edited diagram's block comes back with a bare placeholder, and a diagram takes frames to
  // draw: the old drawing, holding the new source and waiting, stands in for the placeholder until
  // the new one replaces it, so the text below does not jump. Matched by position, only while the
  // number of drawings is unchanged. Answers the typeset formulas the render took out, by key:
  // the same formulas coming back take them instead of being typeset again.
  private keepOldDrawings(scope?: readonly Element[]): Map<string, Element[]> {
    const before = this.before;
    this.before = null;
    const oldMath = new Map<string, Element[]>();
    if (!before) return oldMath;
    for (const el of before.math ?? []) {
      if (el.isConnected) continue;
      const key = mathKey(el);
      const list = oldMath.get(key);
      if (list) list.push(el);
      else oldMath.set(key, [el]);
    }
    for (const kind of ['echarts', 'mermaid'] as const) {
      const old = before[kind] ?? [];
      const now = this.elementsOf(kind, scope);
      if (old.length !== now.length) continue;
      const { attr } = PLACEHOLDERS[kind];
      now.forEach((el, i) => {
        const drawing = old[i];
        if (drawing.isConnected || drawing.getAttribute(HYDRATED_ATTR) !== kind) return;
        if (el.hasAttribute(HYDRATED_ATTR)) return;
        const raw = el.getAttribute(attr) ?? '';
        if (this.codec.base64UrlDecode(raw).trim() === '') return;
        drawing.setAttribute(attr, raw);
        drawing.removeAttribute(HYDRATED_ATTR);
        el.replaceWith(drawing);
      });
    }
    return oldMath;
  }

  private waiting(kind: EngineKind, scope?: readonly Element[]): Element[] {
    return this.select(`${PLACEHOLDERS[kind].selector}:not([${HYDRATED_ATTR}])`, scope);
  }

  private hydrateKind(
    kind: EngineKind,
    engine: unknown,
    generation: number,
    oldMath: Map<string, Element[]>,
    scope?: readonly Element[],
  ): void {
    if (kind === 'math') this.hydrateMath(engine as MathEngine, generation, oldMath, scope);
    else if (kind === 'echarts') this.hydrateCharts(engine as ChartEngine);
    else this.hydrateDiagrams(engine as MermaidEngine, generation);
  }

  // Typesets in slices of MATH_SLICE_MS without touching the page, then puts the formulas in:
  // each change to a long paragraph of formulas costs a layout of all of it after the change, so
  // formulas put in slice by slice took a layout per slice. A slice after a new generation stops;
  // the placeholders left wait for the hydration that generation runs.
  private hydrateMath(
    engine: MathEngine,
    generation: number,
    oldMath: Map<string, Element[]>,
    scope?: readonly Element[],
  ): void {
    const waiting = this.waiting('math', this.mathUnfinished ? undefined : scope);
    this.mathUnfinished = true;
    const typeset = new Map<string, string | null>();
    let next = 0;
    const slice = () => {
      if (generation !== this.generation) return;
      const until = performance.now() + MATH_SLICE_MS;
      while (next < waiting.length && performance.now() < until) {
        const el = waiting[next++];
        const key = mathKey(el);
        if (!oldMath.has(key) && !typeset.has(key)) typeset.set(key, this.typeset(engine, el, key));
      }
      if (next < waiting.length) {
        setTimeout(slice, 0);
        return;
      }
      this.drawInParts(waiting, generation, (el) => this.drawMath(engine, el, oldMath, typeset));
    };
    slice();
  }

  // Puts typeset formulas in, at once while they are few. Thousands of them in one paragraph took
  // a first layout of tens of seconds at once, and one more for each web font they made load:
  // they go in in page order, in parts laid out one by one with a frame between them, each sized
  // after the time the one before took, and the next waits for the fonts the ones before asked for.
  private drawInParts(waiting: readonly Element[], generation: number, draw: (el: Element) => void): void {
    const put = (from: number, to: number) => {
      for (let i = from; i < to; i++) if (waiting[i].isConnected) draw(waiting[i]);
    };
    if (waiting.length <= MATH_DRAW_AT_ONCE) {
      put(0, waiting.length);
      this.mathUnfinished = false;
      return;
    }
    let next = 0;
    let size = MATH_FIRST_PART;
    const part = () => {
      if (generation !== this.generation) return;
      const start = performance.now();
      const end = Math.min(waiting.length, next + size);
      put(next, end);
      next = end;
      // Laid out now, in this part's time, so that the next part's size can follow it.
      void this.mount.offsetHeight;
      if (next >= waiting.length) {
        this.mathUnfinished = false;
        return;
      }
      const spent = Math.max(1, performance.now() - start);
      size = Math.max(MATH_FIRST_PART, Math.min(2 * size, Math.round((size * MATH_PART_MS) / spent)));
      const fonts = this.mount.ownerDocument.fonts as FontFaceSet | undefined;
      if (fonts?.status === 'loading') void fonts.ready.then(() => afterPaint(part));
      else afterPaint(part);
    };
    part();
  }

  // The formula's markup, from the cache or the engine; null when the engine failed.
  private typeset(engine: MathEngine, el: Element, key: string): string | null {
    const cached = this.cache.get(key);
    if (cached !== undefined) return cached;
    const tex = el.getAttribute('data-latex') ?? '';
    const inline = el.getAttribute('data-inline') === 'true';
    try {
      const html = engine.renderToString(tex, { displayMode: !inline, throwOnError: false, trust: false });
      this.cache.set(key, html);
      return html;
    } catch {
      return null;
    }
  }

  private drawMath(
    engine: MathEngine,
    el: Element,
    oldMath: Map<string, Element[]>,
    typeset: Map<string, string | null>,
  ): void {
    const tex = el.getAttribute('data-latex') ?? '';
    if (!tex) return;
    const key = mathKey(el);
    const old = oldMath.get(key)?.pop();
    if (old) {
      el.replaceWith(old);
      return;
    }
    // The same formula more often than the render took it out: the rest are typeset now.
    const html = typeset.has(key) ? typeset.get(key)! : this.typeset(engine, el, key);
    if (html === null) {
      this.fallback(el, tex, 'dreva-math-latex');
      return;
    }
    const inline = el.getAttribute('data-inline') === 'true';
    const out = this.mount.ownerDocument.createElement(inline ? 'span' : 'div');
    out.className = 'dreva-math-latex';
    out.setAttribute('data-latex', tex);
    out.setAttribute('data-inline', inline ? 'true' : 'false');
    out.setAttribute(HYDRATED_ATTR, 'math');
    out.innerHTML = html;
    el.replaceWith(out);
  }

  private hydrateCharts(engine: ChartEngine): void {
    const doc = this.mount.ownerDocument;
    for (const el of this.waiting('echarts')) {
      const raw = el.getAttribute('data-echarts') ?? '';
      const text = this.codec.base64UrlDecode(raw).trim();
      const div = doc.createElement('div');
      div.className = 'dreva-echarts__img dreva-echarts__canvas';
      div.setAttribute('data-echarts', raw);
      div.setAttribute(HYDRATED_ATTR, 'echarts');
      div.setAttribute('style', `width:100%;max-width:100%;height:${CHART_HEIGHT}`);
      // In the page before the chart is made, so that it measures its real box.
      el.replaceWith(div);
      // An old drawing that stood in for the placeholder.
      this.disposeChart(el);
      let chart: ChartInstance | undefined;
      try {
        chart = engine.init(div, this.dark ? 'dark' : undefined);
        chart.setOption(safeChartOptions(this.codec.parseChartOptions(text)));
        this.charts.set(div, chart);
        this.sizes?.observe(div);
      } catch {
        chart?.dispose();
        this.fallback(div, text, 'dreva-echarts__img');
      }
    }
  }

  private hydrateDiagrams(engine: MermaidEngine, generation: number): void {
    for (const el of this.waiting('mermaid')) {
      const raw = el.getAttribute('data-mermaid') ?? '';
      const source = this.codec.base64UrlDecode(raw).trim();
      if (!source) {
        el.setAttribute(HYDRATED_ATTR, 'failed');
        continue;
      }
      el.setAttribute(HYDRATED_ATTR, 'pending');
      // One diagram at a time: Mermaid's settings are page-wide between initialize and render.
      this.mermaidQueue = this.mermaidQueue.then(() => this.drawDiagram(engine, el, raw, source, generation));
    }
  }

  private async drawDiagram(
    engine: MermaidEngine,
    el: Element,
    raw: string,
    source: string,
    generation: number,
  ): Promise<void> {
    const live = () => generation === this.generation && el.isConnected;
    if (!live()) return;
    const svg = await this.diagramSvg(engine, source, this.dark);
    if (svg === null) {
      if (live()) this.fallback(el, source, 'dreva-mermaid__img');
      return;
    }
    if (!live()) return;
    const div = this.mount.ownerDocument.createElement('div');
    div.className = 'dreva-mermaid__img dreva-mermaid__svg';
    div.setAttribute('data-mermaid', raw);
    div.setAttribute(HYDRATED_ATTR, 'mermaid');
    div.innerHTML = svg;
    el.replaceWith(div);
  }

  // The sanitised drawing of a source in one mode, from the cache when it was drawn before; null
  // when Mermaid cannot draw it.
  private async diagramSvg(engine: MermaidEngine, source: string, dark: boolean): Promise<string | null> {
    const key = `mermaid|${dark}|${source}`;
    const cached = this.cache.get(key);
    if (cached !== undefined) return cached;
    const id = `${MERMAID_ID_PREFIX}${mermaidIds.next++}`;
    const scratch = this.scratchContainer();
    try {
      engine.initialize?.(mermaidSettings(dark));
      const svg = safeDiagramSvg(
        (await engine.render(id, diagramSourceWithoutHandlers(source), scratch)).svg,
        this.documentScope,
      );
      this.cache.set(key, svg);
      return svg;
    } catch {
      return null;
    } finally {
      scratch.remove();
    }
  }

  // Mermaid finds its drawing by id in the whole page, first match first, and a document may
  // write the same ids (raw HTML, a heading's slug): drawn before the app root, its own come
  // first, and it goes as one element whatever Mermaid left in it.
  private scratchContainer(): HTMLElement {
    const doc = this.mount.ownerDocument;
    const scratch = doc.createElement('div');
    scratch.setAttribute('aria-hidden', 'true');
    scratch.style.cssText =
      'position:fixed;left:-100000px;top:0;width:100%;visibility:hidden;pointer-events:none';
    doc.body.prepend(scratch);
    return scratch;
  }

  /**
   * Makes a copy of the mount fit for an export in the light palette: each diagram drawn in the
   * light style, each chart an image of a light drawing at its size on screen (a copied canvas
   * is empty).
   */
  async drawForExport(copy: HTMLElement): Promise<void> {
    if (this.has('mermaid')) {
      const diagrams = Array.from(copy.querySelectorAll(`.dreva-mermaid__svg[${HYDRATED_ATTR}="mermaid"]`));
      if (diagrams.length > 0) {
        const engine = await this.engine('mermaid');
        for (const el of diagrams) {
          const source = this.codec.base64UrlDecode(el.getAttribute('data-mermaid') ?? '').trim();
          // Queued behind the preview's own drawings: Mermaid's settings are page-wide.
          const job = this.mermaidQueue.then(() => this.diagramSvg(engine, source, false));
          this.mermaidQueue = job.then(() => undefined);
          const svg = await job;
          if (svg !== null) el.innerHTML = svg;
        }
      }
    }
    const copies = Array.from(
      copy.querySelectorAll<HTMLElement>(`.dreva-echarts__canvas[${HYDRATED_ATTR}="echarts"]`),
    );
    if (copies.length === 0 || !this.has('echarts')) return;
    const engine = await this.engine('echarts');
    const shown = Array.from(
      this.mount.querySelectorAll<HTMLElement>(`.dreva-echarts__canvas[${HYDRATED_ATTR}="echarts"]`),
    );
    copies.forEach((el, i) => {
      const text = this.codec.base64UrlDecode(el.getAttribute('data-echarts') ?? '').trim();
      const url = this.chartImage(engine, text, shown[i]);
      if (url === null) return;
      const img = el.ownerDocument.createElement('img');
      img.src = url;
      img.alt = '';
      img.style.width = '100%';
      el.replaceChildren(img);
      el.style.height = 'auto';
    });
  }

  // A light drawing of a chart, as a PNG address, at the size of the chart shown (or the
  // preview's default size); null when the options cannot be drawn.
  private chartImage(engine: ChartEngine, text: string, shown: HTMLElement | undefined): string | null {
    const doc = this.mount.ownerDocument;
    const box = doc.createElement('div');
    const width = Math.max(
      1,
      Math.round(shown?.getBoundingClientRect().width || this.mount.clientWidth || 600),
    );
    box.setAttribute('style', `position:fixed;left:-100000px;top:0;width:${width}px;height:${CHART_HEIGHT}`);
    doc.body.append(box);
    let chart: ChartInstance | undefined;
    try {
      chart = engine.init(box);
      chart.setOption(safeChartOptions(this.codec.parseChartOptions(text)));
      return chart.getDataURL({ type: 'png', pixelRatio: 2, backgroundColor: 'transparent' });
    } catch {
      return null;
    } finally {
      chart?.dispose();
      box.remove();
    }
  }

  private fallback(el: Element, text: string, cls: string): void {
    const pre = this.mount.ownerDocument.createElement('pre');
    pre.className = `${cls} ${FALLBACK_CLASS}`;
    pre.setAttribute(HYDRATED_ATTR, 'failed');
    for (const name of COPIED_ATTRS) {
      const value = el.getAttribute(name);
      if (value !== null) pre.setAttribute(name, value);
    }
    pre.textContent = text;
    el.replaceWith(pre);
  }

  private fallbackAll(kind: EngineKind): void {
    for (const el of this.waiting(kind)) {
      const value = el.getAttribute(PLACEHOLDERS[kind].attr) ?? '';
      const text = kind === 'math' ? value : this.codec.base64UrlDecode(value);
      this.fallback(el, text, el.classList[0] ?? '');
    }
  }

  private restore(selector: string, cls: string, attr: string): void {
    const doc = this.mount.ownerDocument;
    for (const el of Array.from(this.mount.querySelectorAll(`${selector}[${HYDRATED_ATTR}]`))) {
      const img = doc.createElement('img');
      img.className = cls;
      img.setAttribute(attr, el.getAttribute(attr) ?? '');
      el.replaceWith(img);
    }
  }

  private disposeDetachedCharts(): void {
    for (const el of Array.from(this.charts.keys())) {
      if (el.classList.contains('dreva-echarts__canvas') && this.mount.contains(el)) continue;
      this.disposeChart(el);
    }
  }

  private disposeChart(el: Element): void {
    this.sizes?.unobserve(el);
    this.charts.get(el)?.dispose();
    this.charts.delete(el);
  }

  private disposeCharts(): void {
    for (const el of Array.from(this.charts.keys())) this.disposeChart(el);
  }
}
