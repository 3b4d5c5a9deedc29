import type { AstNode } from './ast';
import type { ParserStore } from './parser-store';
import { trimWhitespace } from './common/text';
import type { TopMarks } from './top-marks';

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
 * The slug base with every trailing "-<digits>" group removed. Only headings of one family can
 * hand out the same slug: the candidates of a base are the base and the base followed by
 * "-<n>", all of the base's family.
 */
export function slugFamily(base: string): string {
  let end = base.length;
  for (;;) {
    let i = end;
    while (i > 0 && base.charCodeAt(i - 1) >= 48 && base.charCodeAt(i - 1) <= 57) i--;
    if (i === end || i === 0 || base[i - 1] !== '-') break;
    end = i - 1;
  }
  return end === base.length ? base : base.slice(0, end);
}

/**
 * Remembers slug work between parses of one transformer: the slug base of each heading text, and
 * per block node its headings (a block's headings change only when it is parsed again, which
 * makes a new node), per root the blocks that hold headings.
 */
export class SlugBaseCache {
  private readonly bases = new Map<string, string>();
  private readonly families = new Map<string, string>();
  /** Headings of each top-level block, see `headingsOf`. */
  readonly headingLists = new WeakMap<AstNode, readonly AstNode[]>();
  /** The heading-holding top-level blocks of each root, kept across re-parses. */
  readonly holders = new WeakMap<AstNode, TopMarks>();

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

  /** slugFamily(base), computed once per base. */
  family(base: string): string {
    let family = this.families.get(base);
    if (family === undefined) {
      if (this.families.size >= MAX_CACHED_BASES) this.families.clear();
      family = slugFamily(base);
      this.families.set(base, family);
    }
    return family;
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
 * The headings of one top-level block in the order slugs are handed out: nested ones, and those
 * of store-held content at the node that claims it.
 */
export function headingsOf(top: AstNode, store: ParserStore, remembered?: SlugBaseCache): readonly AstNode[] {
  const known = remembered?.headingLists.get(top);
  if (known) return known;
  const found: AstNode[] = [];
  const visitedKeys = new Set<string>();
  const visit = (nodes: readonly AstNode[] | undefined): void => {
    if (!nodes) return;
    for (const node of nodes) {
      if (headingNodeTypes.has(node.type)) found.push(node);
      const key = node.props?.[STORE_CONTENT_KEY];
      if (typeof key === 'string' && !visitedKeys.has(key)) {
        visitedKeys.add(key);
        const held = store.get(key);
        if (isBlockList(held)) visit(held);
      }
      if (!INLINE_HOLDERS.has(node.type)) visit(node.children);
    }
  };
  visit([top]);
  remembered?.headingLists.set(top, found);
  return found;
}

/**
 * Hands out again, after a re-parse, the slugs of the heading families that the removed and the
 * new blocks hold; every other heading keeps its slug, since it can share no candidate with them.
 * `holders` are the top-level blocks holding headings with their child indexes, in document
 * order. Returns the child indexes of the blocks outside `fresh` whose headings got another slug.
 */
export function reassignSlugFamilies(
  holders: { readonly nodes: readonly AstNode[]; readonly indexes: readonly number[] },
  store: ParserStore,
  slugOn: boolean,
  families: ReadonlySet<string>,
  fresh: ReadonlySet<AstNode>,
  removedSlugs: readonly string[],
  bases: SlugBaseCache,
): number[] {
  if (!slugOn) {
    for (const top of fresh) for (const h of headingsOf(top, store, bases)) (h.props ??= {}).slug = '';
    return [];
  }
  const given = new Set<string>();
  const dropped: string[] = [...removedSlugs];
  const changed: number[] = [];
  holders.nodes.forEach((top, k) => {
    let moved = false;
    for (const heading of headingsOf(top, store, bases)) {
      const base = bases.base(heading.value ?? '');
      if (!families.has(bases.family(base))) continue;
      const props = (heading.props ??= {});
      const old = props.slug;
      const slug = uniqueFromBase(base, given);
      if (typeof old === 'string') dropped.push(old);
      props.slug = slug;
      if (old !== slug && !fresh.has(top)) moved = true;
    }
    if (moved) changed.push(holders.indexes[k]);
  });
  let used = store.get<Set<string>>(ATX_SLUGS);
  if (!(used instanceof Set)) {
    used = new Set();
    store.set(ATX_SLUGS, used);
  }
  for (const slug of dropped) used.delete(slug);
  for (const slug of given) used.add(slug);
  return changed;
}

/**
 * Hands out heading slugs over a finished tree in document order. Doing it here rather than
 * while parsing keeps trial parses from using up slugs and gives a re-parsed slice the same
 * slugs as a full parse. With slugs off every heading's slug is the empty text and the store
 * gets no slug set. Returns the child indexes of the top-level blocks outside the fresh ones
 * whose headings changed slug.
 */
export function assignHeadingSlugs(
  root: AstNode,
  store: ParserStore,
  slugOn: boolean,
  fresh?: ReadonlySet<AstNode>,
  bases: SlugBaseCache = new SlugBaseCache(),
): number[] {
  store.delete(ATX_SLUGS);
  let used: Set<string> | undefined;
  const changed: number[] = [];
  let changedOutside = false;
  const visitedKeys = new Set<string>();
  const visit = (nodes: readonly AstNode[] | undefined, outside: boolean): void => {
    if (!nodes) return;
    for (const node of nodes) {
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
    }
  };
  (root.children ?? []).forEach((child, i) => {
    changedOutside = false;
    visit([child], fresh !== undefined && !fresh.has(child));
    if (changedOutside) changed.push(i);
  });
  // Content held in the store that no node claimed comes last, in store order.
  for (const [key, value] of store.getAll()) {
    if (key.startsWith(STORE_BLOCKS_PREFIX) && !visitedKeys.has(key) && isBlockList(value)) {
      visitedKeys.add(key);
      visit(value, false);
    }
  }
  return changed;
}
