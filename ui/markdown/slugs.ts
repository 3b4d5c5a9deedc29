import type { AstNode } from './ast';
import type { ParserStore } from './parser-store';
import type { TopMarks } from './incremental/top-marks';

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

// Letters, digits, "_" and the CJK ideographs stay in a slug; "-" and every other unit separate.
function isSlugUnit(code: number): boolean {
  if (code < 128) return SLUG_ASCII[code] === 1;
  return code >= 0x4e00 && code <= 0x9fff;
}

const SLUG_ASCII = Uint8Array.from({ length: 128 }, (_, code) =>
  /[A-Za-z0-9_]/.test(String.fromCharCode(code)) ? 1 : 0,
);

/**
 * The anchor form of a heading's raw text: its runs of slug units joined by "-", which is what
 * trimming it, turning each run of other units into "-", folding "--" and dropping a "-" at
 * either end gives (white space is no slug unit). Read in one pass: the four replaces made three
 * texts per heading as a long document opened.
 */
export function slugify(text: string): string {
  let runs: string[] | null = null;
  let first = '';
  for (let i = 0; i < text.length;) {
    while (i < text.length && !isSlugUnit(text.charCodeAt(i))) i++;
    const start = i;
    while (i < text.length && isSlugUnit(text.charCodeAt(i))) i++;
    if (start === i) break;
    // A text that is one run already is its own slug, with nothing made.
    const run = start === 0 && i === text.length ? text : text.slice(start, i);
    if (first === '') first = run;
    else (runs ??= [first]).push(run);
  }
  return runs ? runs.join('-') : first;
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
  /** Per root, how many headings have each slug base, and each parent base; kept with `holders`. */
  readonly counts = new WeakMap<AstNode, { bases: Map<string, number>; parents: Map<string, number> }>();

  /** slugify(text), computed once per text. */
  base(text: string): string {
    return boundedMemo(this.bases, text, slugify);
  }

  /** slugFamily(base), computed once per base. */
  family(base: string): string {
    return boundedMemo(this.families, base, slugFamily);
  }
}

// Bounded: a long session of edits must not keep every heading text ever typed.
function boundedMemo(memo: Map<string, string>, key: string, make: (key: string) => string): string {
  let value = memo.get(key);
  if (value === undefined) {
    if (memo.size >= MAX_CACHED_BASES) memo.clear();
    value = make(key);
    memo.set(key, value);
  }
  return value;
}

const MAX_CACHED_BASES = 20000;

// `next` holds, per base, the first number not yet tried in this pass: `used` only grows during
// a pass, so the numbers below it stay taken and a heading repeated thousands of times costs no
// more than one that occurs once.
function uniqueFromBase(base: string, used: Set<string>, next: Map<string, number>): string {
  let n = next.get(base) ?? 0;
  let candidate = n === 0 ? base : `${base}-${n}`;
  while (used.has(candidate)) candidate = `${base}-${++n}`;
  next.set(base, n + 1);
  used.add(candidate);
  return candidate;
}

/**
 * The headings of one top-level block in the order slugs are handed out: nested ones, and those
 * of store-held content at the node that claims it.
 */
export function headingsOf(top: AstNode, store: ParserStore, remembered?: SlugBaseCache): readonly AstNode[] {
  // Most blocks are a paragraph, a heading or a blank line that holds no store content: there
  // is nothing to walk. A walk made its closure and lists for each of a long document's blocks,
  // and each empty answer took an entry in the table of remembered lists.
  const holdsStore = typeof top.props?.[STORE_CONTENT_KEY] === 'string';
  const plain = !holdsStore && (INLINE_HOLDERS.has(top.type) || !top.children?.length);
  if (plain && !headingNodeTypes.has(top.type)) return NO_HEADINGS;
  const known = remembered?.headingLists.get(top);
  if (known) return known;
  if (plain) {
    const list = [top];
    remembered?.headingLists.set(top, list);
    return list;
  }
  const walk: HeadingWalk = { store, found: null, visitedKeys: null };
  visitHeadings(walk, top);
  // The list of every other block is remembered: one shared list stands for all those without headings.
  const list: readonly AstNode[] = walk.found ?? NO_HEADINGS;
  remembered?.headingLists.set(top, list);
  return list;
}

// What a walk for headings has found; the visited keys are made only for a block that holds
// store content, which most do not.
interface HeadingWalk {
  readonly store: ParserStore;
  found: AstNode[] | null;
  visitedKeys: Set<string> | null;
}

function visitHeadings(walk: HeadingWalk, node: AstNode): void {
  if (headingNodeTypes.has(node.type)) (walk.found ??= []).push(node);
  const key = node.props?.[STORE_CONTENT_KEY];
  if (typeof key === 'string' && !walk.visitedKeys?.has(key)) {
    (walk.visitedKeys ??= new Set()).add(key);
    const held = walk.store.get(key);
    if (isBlockList(held)) for (let k = 0; k < held.length; k++) visitHeadings(walk, held[k]);
  }
  const children = node.children;
  if (children && !INLINE_HOLDERS.has(node.type))
    for (let k = 0; k < children.length; k++) visitHeadings(walk, children[k]);
}

const NO_HEADINGS: readonly AstNode[] = Object.freeze([]);

/** The base without its last "-<digits>" group, or the base itself. */
export function parentBase(base: string): string {
  let i = base.length;
  while (i > 0 && base.charCodeAt(i - 1) >= 48 && base.charCodeAt(i - 1) <= 57) i--;
  return i < base.length && i > 0 && base[i - 1] === '-' ? base.slice(0, i - 1) : base;
}

// Heading bases hand each other slugs only along "base" / "base-<n>" pairs that both occur: the
// group of a base is named by its farthest ancestor that still occurs.
function groupRoot(base: string, occurs: (base: string) => boolean): string {
  let root = base;
  for (;;) {
    const up = parentBase(root);
    if (up === root || !occurs(up)) return root;
    root = up;
  }
}

/**
 * Hands out again, after a re-parse, the slugs of the headings whose group of bases holds a
 * base that a removed or new heading had (before or after the edit); every other heading keeps
 * its slug, since it can share no candidate with them. `holders` are the top-level blocks
 * holding headings with their child indexes, in document order; `counts` the headings per base
 * after the edit, `delta` what the edit added to them. Returns the child indexes of the blocks
 * outside `fresh` whose headings got another slug.
 */
export function reassignSlugFamilies(
  holders: { readonly nodes: readonly AstNode[]; readonly indexes: readonly number[] },
  store: ParserStore,
  slugOn: boolean,
  changed: {
    bases: readonly string[];
    counts: Map<string, number>;
    delta: Map<string, number>;
    /** Headings per parent base after the edit, and what the edit added to them. */
    children: Map<string, number>;
    childDelta: Map<string, number>;
  },
  fresh: ReadonlySet<AstNode>,
  removedSlugs: readonly string[],
  bases: SlugBaseCache,
): number[] {
  if (!slugOn) {
    for (const top of fresh) for (const h of headingsOf(top, store, bases)) (h.props ??= {}).slug = '';
    return [];
  }
  const { counts, delta, children, childDelta } = changed;
  const countAfter = (b: string) => counts.get(b) ?? 0;
  const countBefore = (b: string) => countAfter(b) - (delta.get(b) ?? 0);
  const after = (b: string) => countAfter(b) > 0;
  const before = (b: string) => countBefore(b) > 0;
  // A base no other heading shares and that no "base-<n>" or parent base meets, before or after
  // the edit, gives its heading the base itself: nothing else needs a look.
  const alone = (b: string) => {
    const up = parentBase(b);
    const kids = children.get(b) ?? 0;
    return (
      countAfter(b) <= 1 &&
      countBefore(b) <= 1 &&
      (up === b || (countAfter(up) === 0 && countBefore(up) === 0)) &&
      kids === 0 &&
      kids - (childDelta.get(b) ?? 0) === 0
    );
  };
  if (changed.bases.every(alone)) {
    const used = slugSet(store);
    for (const slug of removedSlugs) used.delete(slug);
    for (const top of fresh) {
      for (const h of headingsOf(top, store, bases)) {
        const slug = bases.base(h.value ?? '');
        (h.props ??= {}).slug = slug;
        used.add(slug);
      }
    }
    return [];
  }
  const families = new Set(changed.bases.map((b) => bases.family(b)));
  const splitFrom = new Set(changed.bases.map((b) => groupRoot(b, before)));
  const targets = new Set(changed.bases.map((b) => groupRoot(b, after)));
  const eachHeading = (fn: (heading: AstNode, base: string, k: number) => void) =>
    holders.nodes.forEach((top, k) => {
      for (const heading of headingsOf(top, store, bases)) {
        const base = bases.base(heading.value ?? '');
        if (families.has(bases.family(base))) fn(heading, base, k);
      }
    });
  // A group the edit split or joined: every group now holding one of its bases is handed out again.
  eachHeading((_heading, base) => {
    if (splitFrom.has(groupRoot(base, before))) targets.add(groupRoot(base, after));
  });
  const given = new Set<string>();
  const tried = new Map<string, number>();
  const dropped: string[] = [...removedSlugs];
  const moved = new Set<number>();
  eachHeading((heading, base, k) => {
    if (!targets.has(groupRoot(base, after))) return;
    const props = (heading.props ??= {});
    const old = props.slug;
    const slug = uniqueFromBase(base, given, tried);
    if (typeof old === 'string') dropped.push(old);
    props.slug = slug;
    if (old !== slug && !fresh.has(holders.nodes[k])) moved.add(holders.indexes[k]);
  });
  const used = slugSet(store);
  for (const slug of dropped) used.delete(slug);
  for (const slug of given) used.add(slug);
  return [...moved];
}

function slugSet(store: ParserStore): Set<string> {
  let used = store.get<Set<string>>(ATX_SLUGS);
  if (!(used instanceof Set)) {
    used = new Set();
    store.set(ATX_SLUGS, used);
  }
  return used;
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
  const tried = new Map<string, number>();
  const changed: number[] = [];
  let changedOutside: boolean;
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
        slug = uniqueFromBase(bases.base(node.value ?? ''), used, tried);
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
  const children = root.children ?? [];
  for (let i = 0; i < children.length; i++) {
    changedOutside = false;
    visitNode(children[i], fresh !== undefined && !fresh.has(children[i]));
    if (changedOutside) changed.push(i);
  }
  // Content held in the store that no node claimed comes last, in store order.
  for (const [key, value] of store.getAll()) {
    if (key.startsWith(STORE_BLOCKS_PREFIX) && !visitedKeys.has(key) && isBlockList(value)) {
      visitedKeys.add(key);
      visit(value, false);
    }
  }
  return changed;
}
