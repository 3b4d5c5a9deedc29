// What the preview needs of the Markdown engine, as narrow structural types: the engine's own
// classes satisfy them, and tests can hand in small fakes.

/** A syntax-tree node as the preview reads it. */
export interface PreviewNode {
  type: string;
  value?: string;
  length: number;
  props?: Record<string, any>;
  children?: PreviewNode[];
}

/** The per-parse key/value store a tree's root carries under its `store` prop. */
export interface PreviewStore {
  get(key: string): unknown;
  has(key: string): boolean;
}

/** The render context the transformer builds over a store. */
export interface PreviewRenderContext {
  renderInline(nodes: PreviewNode[] | undefined): string;
  renderBlock(nodes: PreviewNode[] | undefined): string;
}

/** The unchanged blocks on either side of an incremental re-parse. */
export interface PreviewHashRange {
  prevHash: string;
  nextHash: string;
}

/** The transformer operations the preview calls. */
export interface PreviewTransformer {
  isDark: boolean;
  parse(text: string): PreviewNode;
  parseIncremental(root: PreviewNode, input: string | string[], range: PreviewHashRange): unknown;
  renderBlock(node: PreviewNode, root: PreviewNode): string;
  renderBlockWithContext(node: PreviewNode, ctx: PreviewRenderContext): string;
  createRenderContext(store: any): PreviewRenderContext;
}

/** The store a root carries, or nothing. */
export function storeOf(root: PreviewNode | null | undefined): PreviewStore | undefined {
  const store = root?.props?.store;
  return store && typeof store.get === 'function' ? (store as PreviewStore) : undefined;
}
