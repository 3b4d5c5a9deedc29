/** The three kinds of on-demand engine. */
export type EngineKind = 'math' | 'mermaid' | 'echarts';

/** How an engine is given: the page's global of that name, a loader, or the module itself. */
export type EngineSource = 'global' | (() => unknown) | Record<string, unknown>;

/** The on-demand engines of the preview; a kind without a value keeps its placeholders. */
export interface PreviewEngines {
  math?: EngineSource;
  mermaid?: EngineSource;
  echarts?: EngineSource;
}

/** The KaTeX operations the preview calls. */
export interface MathEngine {
  renderToString(tex: string, options: Record<string, unknown>): string;
}

/** The Mermaid operations the preview calls. */
export interface MermaidEngine {
  initialize?(config: Record<string, unknown>): void;
  render(id: string, source: string, container?: Element): Promise<{ svg: string }> | { svg: string };
}

/** One chart instance. */
export interface ChartInstance {
  setOption(option: unknown): void;
  /** Lays the chart out again for its element's present size. */
  resize(): void;
  /** The drawing as an image address. */
  getDataURL(options?: { type?: string; pixelRatio?: number; backgroundColor?: string }): string;
  dispose(): void;
}

/** The ECharts operations the preview calls. */
export interface ChartEngine {
  init(el: HTMLElement, theme?: string): ChartInstance;
}

/** Engine type of each kind. */
export interface EngineOf {
  math: MathEngine;
  mermaid: MermaidEngine;
  echarts: ChartEngine;
}

/** The function each kind must have, and the global it is found under. */
export const ENGINE_TABLE: Record<EngineKind, { fn: string; global: string }> = {
  math: { fn: 'renderToString', global: 'katex' },
  mermaid: { fn: 'render', global: 'mermaid' },
  echarts: { fn: 'init', global: 'echarts' },
};

/** The engine inside a loaded module, its default member when needed; throws when it is unusable. */
export function checkEngine<K extends EngineKind>(kind: K, module: unknown): EngineOf[K] {
  const { fn } = ENGINE_TABLE[kind];
  const has = (m: unknown) => !!m && typeof (m as Record<string, unknown>)[fn] === 'function';
  let engine = module;
  if (!has(engine) && engine && typeof engine === 'object' && 'default' in engine) {
    engine = (engine as { default: unknown }).default;
  }
  if (!has(engine)) throw new Error(`dreva: invalid ${kind} engine (missing ${fn}())`);
  return engine as EngineOf[K];
}

/** Starts obtaining an engine from its source; the result settles once. */
export async function loadEngine<K extends EngineKind>(
  kind: K,
  source: EngineSource,
  win: object | null,
): Promise<EngineOf[K]> {
  if (source === 'global') {
    const name = ENGINE_TABLE[kind].global;
    const value = win ? (win as Record<string, unknown>)[name] : undefined;
    if (value === undefined || value === null) throw new Error(`dreva: window.${name} is not defined`);
    return checkEngine(kind, value);
  }
  const module = typeof source === 'function' ? await source() : source;
  return checkEngine(kind, module);
}
