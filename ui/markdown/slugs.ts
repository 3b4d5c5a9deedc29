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

/** Remembers the slug base of each heading text between parses of one transformer. */
export class SlugBaseCache {
  private readonly bases = new Map<string, string>();

  /** slugify(text), computed once per text. */
  base(text: string): string {
    let base = this.bases.get(text);
    if (base === undefined) {
      // Bounded: a long session of edits must not keep every heading text ever typed.
      if (this.bases.size >= MAX_CACHED_BASES) this.bases.clear();
      base = slugify(text);
      this.bases.set(text, base);
    }
    return base;
  }
}

const MAX_CACHED_BASES = 20000;

function uniqueFromBase(base: string, used: Set<string>): string {
  let candidate = base;
  for (let n = 1; used.has(candidate); n++) candidate = `${base}-${n}`;
  used.add(candidate);
  return candidate;
}

/**
 * Hands out heading slugs over a finished tree in document order. Doing it here rather than
 * while parsing keeps trial parses from using up slugs and gives a re-parsed slice the same
 * slugs as a full parse. With slugs off every heading's slug is the empty text and the store
 * gets no slug set. Returns whether a heading outside the fresh top-level blocks changed slug.
 */
export function assignHeadingSlugs(
  root: AstNode,
  store: ParserStore,
  slugOn: boolean,
  fresh?: ReadonlySet<AstNode>,
  bases: SlugBaseCache = new SlugBaseCache(),
): boolean {
  store.delete(ATX_SLUGS);
  let used: Set<string> | undefined;
  let changedOutside = false;
  const visitedKeys = new Set<string>();
  const visit = (nodes: readonly AstNode[] | undefined, outside: boolean): void => {
    if (!nodes) return;
    for (let i = 0; i < nodes.length; i++) visitNode(nodes[i], outside);
  };
  const visitNode = (node: AstNode, outside: boolean): void => {
    if (headingNodeTypes.has(node.type)) {
      if (!node.props) node.props = {};
      let slug = '';
      if (slugOn) {
        if (!used) {
          used = new Set();
          store.set(ATX_SLUGS, used);
        }
        slug = uniqueFromBase(bases.base(node.value ?? ''), used);
      }
      if (outside && node.props.slug !== slug) changedOutside = true;
      node.props.slug = slug;
    }
    const key = node.props?.[STORE_CONTENT_KEY];
    if (typeof key === 'string' && !visitedKeys.has(key)) {
      visitedKeys.add(key);
      const held = store.get(key);
      if (isBlockList(held)) visit(held, false);
    }
    if (!INLINE_HOLDERS.has(node.type)) visit(node.children, outside);
  };
  for (const child of root.children ?? []) visitNode(child, fresh !== undefined && !fresh.has(child));
  // Content held in the store that no node claimed comes last, in store order.
  for (const [key, value] of store.getAll()) {
    if (key.startsWith(STORE_BLOCKS_PREFIX) && !visitedKeys.has(key) && isBlockList(value)) {
      visitedKeys.add(key);
      visit(value, false);
    }
  }
  return changedOutside;
}
