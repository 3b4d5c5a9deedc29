import type { AstNode } from './ast';
import type { ParserStore } from './parser-store';
import { trimWhitespace } from './common/text';

/** Store key of the set of slugs handed out in one tree. */
export const ATX_SLUGS = 'atxSlugs';
/** The node types that are headings; the outline collects them. */
export const headingNodeTypes: ReadonlySet<string> = new Set(['atx_heading', 'setext_heading']);
/**
 * Prop naming a store key whose value is a block list that belongs at this node's place in
 * document order (a footnote definition keeps its content in the store); its headings get
 * their slugs there.
 */
export const STORE_CONTENT_KEY = 'storeContentKey';
/** Prefix of store keys holding block content outside the tree (footnote definitions). */
const STORE_BLOCKS_PREFIX = 'fn_';

const SLUG_SEPARATORS = /[^A-Za-z0-9_\-\u4e00-\u9fff]+/g;

/** The anchor form of a heading's raw text. */
export function slugify(text: string): string {
  return trimWhitespace(text)
    .replace(SLUG_SEPARATORS, '-')
    .replace(/-+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
}

/** The first of base, base-1, base-2 ... not yet handed out in the store; marks it handed out. */
export function uniqueSlug(text: string, store: ParserStore): string {
  const base = slugify(text);
  let used = store.get<Set<string>>(ATX_SLUGS);
  if (!used) {
    used = new Set();
    store.set(ATX_SLUGS, used);
  }
  let candidate = base;
  for (let n = 1; used.has(candidate); n++) candidate = `${base}-${n}`;
  used.add(candidate);
  return candidate;
}

// Leaf blocks whose children are inline nodes: no heading below them.
const INLINE_HOLDERS = new Set(['paragraph', 'atx_heading', 'setext_heading']);

function isBlockList(value: unknown): value is AstNode[] {
  return Array.isArray(value) && value.every((item) => item && typeof item === 'object' && 'type' in item);
}

/**
 * Hands out heading slugs over a finished tree in document order. Doing it here rather than
 * while parsing keeps trial parses from using up slugs and gives a re-parsed slice the same
 * slugs as a full parse. With slugs off every heading's slug is the empty text and the store
 * gets no slug set.
 */
export function assignHeadingSlugs(root: AstNode, store: ParserStore, slugOn: boolean): void {
  store.delete(ATX_SLUGS);
  const visitedKeys = new Set<string>();
  const visit = (nodes: readonly AstNode[] | undefined): void => {
    if (!nodes) return;
    for (const node of nodes) {
      if (headingNodeTypes.has(node.type)) {
        if (!node.props) node.props = {};
        node.props.slug = slugOn ? uniqueSlug(node.value ?? '', store) : '';
      }
      const key = node.props?.[STORE_CONTENT_KEY];
      if (typeof key === 'string' && !visitedKeys.has(key)) {
        visitedKeys.add(key);
        const held = store.get(key);
        if (isBlockList(held)) visit(held);
      }
      if (!INLINE_HOLDERS.has(node.type)) visit(node.children);
    }
  };
  visit(root.children);
  // Content held in the store that no node claimed comes last, in store order.
  for (const [key, value] of store.getAll()) {
    if (key.startsWith(STORE_BLOCKS_PREFIX) && !visitedKeys.has(key) && isBlockList(value)) {
      visitedKeys.add(key);
      visit(value);
    }
  }
}

/** The slugs of the headings in a list of trees, in document order (for change detection). */
export function collectSlugs(nodes: readonly AstNode[]): unknown[] {
  const out: unknown[] = [];
  const visit = (list: readonly AstNode[] | undefined): void => {
    if (!list) return;
    for (const node of list) {
      if (headingNodeTypes.has(node.type)) out.push(node.props?.slug);
      if (!INLINE_HOLDERS.has(node.type)) visit(node.children);
    }
  };
  visit(nodes);
  return out;
}
