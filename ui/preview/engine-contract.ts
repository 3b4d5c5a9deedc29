// What the preview needs of the Markdown engine, as narrow structural types: the engine's own
// classes satisfy them, and tests can hand in small fakes.

import type { AstNode } from '../markdown';

/** The per-parse key/value store a tree's root carries under its `store` prop. */
export interface PreviewStore {
  get(key: string): unknown;
  has(key: string): boolean;
}

/** The render context the transformer builds over a store. */
export interface PreviewRenderContext {
  renderInline(nodes: AstNode[] | undefined): string;
  renderBlock(nodes: AstNode[] | undefined): string;
}

/** The unchanged blocks on either side of an incremental re-parse. */
export interface PreviewHashRange {
  prevHash: string;
  nextHash: string;
}

/** The store a root carries, or nothing. */
export function storeOf(root: AstNode | null | undefined): PreviewStore | undefined {
  const store = root?.props?.store as PreviewStore | undefined;
  return store && typeof store.get === 'function' ? store : undefined;
}
