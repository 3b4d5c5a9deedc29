import {
  commonPrefixLength,
  commonSuffixLength,
  type AstNode,
  type BlockParser,
  type InlineParser,
  type InlineShape,
  type RenderContext,
} from '../markdown';
import { HYDRATED_ATTR, mathKey, PLACEHOLDERS } from './graph-hydrator';
import { parseSingleRootHtml } from './mounted-block';

/**
 * How an old block element takes a fresh one's content while keeping the children both share:
 * the old children from `oldFirst` up to `oldAfter` go, and the fresh ones from `freshFirst` up
 * to `freshAfter` come in their place (null: the end of the list).
 */
export interface ChildUpdate {
  fresh: Element;
  oldFirst: ChildNode | null;
  oldAfter: ChildNode | null;
  freshFirst: ChildNode | null;
  freshAfter: ChildNode | null;
  /** Instead, when the two differ in one child alone: how that old child takes the fresh one's place. */
  inner?: InnerUpdate;
}

/**
 * The one old child that takes the fresh one's content in place: an element brought to the fresh
 * element as its parent is, or a text whose units from `at` on (`count` of them) become `data`.
 */
export type InnerUpdate =
  | { kind: 'element'; old: Element; update: ChildUpdate }
  | { kind: 'text'; old: CharacterData; at: number; count: number; data: string };

/**
 * What keeps the children OLD shares with FRESH at its start and end, when those are most of
 * FRESH's children and both elements have the same tag and attribute names; null otherwise.
 * A paragraph of thousands of typeset formulas took seconds to lay out again as a new element,
 * where an edit in it changes one child. Reads both trees, changes neither.
 */
export function planChildUpdate(old: Element, fresh: Element): ChildUpdate | null {
  if (old.localName !== fresh.localName || old.namespaceURI !== fresh.namespaceURI) return null;
  if (!sameAttributeNames(old, fresh)) return null;
  const update = planChildRange(old.firstChild, null, fresh);
  return 2 * update.kept <= fresh.childNodes.length ? null : update;
}

// The old children from FIRST up to AFTER (null: the end) taking the place of FRESH's children,
// where those at the start and end that show the same stay; `kept` counts them.
function planChildRange(
  first: ChildNode | null,
  after: ChildNode | null,
  fresh: Element,
): ChildUpdate & { kept: number } {
  let kept = 0;
  let oldFirst = first;
  let freshFirst = fresh.firstChild;
  while (oldFirst !== after && oldFirst && freshFirst && sameShown(oldFirst, freshFirst)) {
    oldFirst = oldFirst.nextSibling;
    freshFirst = freshFirst.nextSibling;
    kept++;
  }
  // The end is matched only within what the start left, so that no child is kept twice.
  let oldAfter = after;
  let freshAfter: ChildNode | null = null;
  let oldLast = after ? after.previousSibling : (first?.parentNode?.lastChild ?? null);
  let freshLast = fresh.lastChild;
  while (
    oldFirst !== oldAfter &&
    freshFirst !== freshAfter &&
    oldLast &&
    freshLast &&
    sameShown(oldLast, freshLast)
  ) {
    oldAfter = oldLast;
    freshAfter = freshLast;
    oldLast = oldLast.previousSibling;
    freshLast = freshLast.previousSibling;
    kept++;
  }
  const inner = oldFirst !== oldAfter ? planInner(oldFirst!, oldAfter, freshFirst, freshAfter) : undefined;
  return { fresh, oldFirst, oldAfter, freshFirst, freshAfter, kept, ...(inner && { inner }) };
}

// The old children from FIRST up to AFTER brought in place to the fresh ones from FRESH_FIRST up
// to FRESH_AFTER, when they differ in one element or in the text of one run: a new element, or a
// text set whole, is laid out again from its start. A keystroke in a paragraph of 100,000
// characters nested in 32 quotes gave every quote and the paragraph new elements, and WebKit took
// half a second to lay them out; with the paragraph's text edited in place, a third of that.
function planInner(
  first: ChildNode,
  after: ChildNode | null,
  freshFirst: ChildNode | null,
  freshAfter: ChildNode | null,
): InnerUpdate | undefined {
  if (!freshFirst || freshFirst === freshAfter) return undefined;
  if (first.nodeType === Node.TEXT_NODE) return planText(first, after, freshFirst, freshAfter);
  if (first.nextSibling !== after || freshFirst.nextSibling !== freshAfter) return undefined;
  if (first.nodeType !== Node.ELEMENT_NODE || freshFirst.nodeType !== Node.ELEMENT_NODE) return undefined;
  const a = first as Element;
  const b = freshFirst as Element;
  // Drawn output stands for a placeholder that differs from the fresh one: it is replaced. So is
  // an element without children, which keeps nothing: a placeholder is drawn only when it comes in.
  if (a.hasAttribute(HYDRATED_ATTR) || !a.firstChild || !b.firstChild) return undefined;
  if (a.localName !== b.localName || a.namespaceURI !== b.namespaceURI) return undefined;
  if (!sameAttributeNames(a, b)) return undefined;
  const update = planChildRange(a.firstChild, null, b);
  return { kind: 'element', old: a, update };
}

// A run of texts taking the fresh run's text, when what differs lies in one of them. The parser
// cuts a long text into several (WebKit at 65,536 units), in the old run and the fresh one alike.
function planText(
  first: ChildNode,
  after: ChildNode | null,
  freshFirst: ChildNode,
  freshAfter: ChildNode | null,
): InnerUpdate | undefined {
  const olds = textRun(first, after);
  const fresh = textRun(freshFirst, freshAfter);
  if (!olds || !fresh) return undefined;
  const a = runData(olds);
  const b = runData(fresh);
  const shortest = Math.min(a.length, b.length);
  const at = commonPrefixLength(a, b, 0, shortest);
  const end = a.length - commonSuffixLength(a, a.length, b, b.length, shortest - at);
  const place = placeInRun(olds, at, end - at);
  if (!place) return undefined;
  const data = b.slice(at, b.length - (a.length - end));
  return { kind: 'text', old: place.text, at: place.at, count: end - at, data };
}

/** The nodes from FIRST up to AFTER when all are texts; null otherwise. */
export function textRun(first: ChildNode | null, after: ChildNode | null): CharacterData[] | null {
  const texts: CharacterData[] = [];
  for (let node = first; node !== after; node = node.nextSibling) {
    if (!node || node.nodeType !== Node.TEXT_NODE) return null;
    texts.push(node as CharacterData);
  }
  return texts;
}

/** The units of a run of texts, one after another. */
export function runData(texts: readonly CharacterData[]): string {
  return texts.length === 1 ? texts[0].data : texts.map((text) => text.data).join('');
}

/**
 * The text of TEXTS that holds their units AT to AT + COUNT, and where those start in it; null
 * when they run over from one text into the next.
 */
export function placeInRun(
  texts: readonly CharacterData[],
  at: number,
  count: number,
): { text: CharacterData; at: number } | null {
  let start = 0;
  for (const text of texts) {
    const end = start + text.length;
    if (at < end || (at === end && text === texts[texts.length - 1])) {
      return at + count <= end ? { text, at: at - start } : null;
    }
    start = end;
  }
  return null;
}

/** What renders a block's inline children apart from the rest of it. */
export interface InlineRendering {
  /** The HTML around a block's inline children, when the block's HTML is theirs between the two. */
  shell(node: AstNode): readonly [string, string] | null;
  /** How an inline node's HTML stands among its siblings', when it owes them nothing. */
  shape(node: AstNode): InlineShape | null;
  /** The HTML of inline nodes in a row. */
  render(nodes: readonly AstNode[]): string;
}

/** The parsers an inline rendering asks. */
export interface RenderingParsers {
  getBlockParser(type: string): BlockParser | undefined;
  getInlineParser(type: string): InlineParser | undefined;
}

/**
 * How the parsers render a block's inline children apart, in a render context. `sameStore`: the
 * store's entries are those the kept nodes were rendered from (no definition changed), so that
 * nodes whose HTML reads them may be kept too.
 */
export function inlineRenderingOf(
  parsers: RenderingParsers,
  ctx: RenderContext,
  sameStore = false,
): InlineRendering {
  const store = sameStore ? ctx.store : undefined;
  return {
    shell: (node) => parsers.getBlockParser(node.type)?.inlineShell(node) ?? null,
    shape: (node) => parsers.getInlineParser(node.type)?.shape(node, store) ?? null,
    render: (nodes) => ctx.renderInline(nodes),
  };
}

/** A block of fewer inline children is rendered whole: its update costs little either way. */
export const INLINE_UPDATE_CHILDREN = 256;

/**
 * What brings OLD, which shows OLD_NODE, to show NODE when the two share most of their inline
 * children (the same nodes, which a parse keeps around an edit): the kept nodes' children stay,
 * and only the nodes between them are rendered and read in. Null when the shares are too few or
 * the kept nodes' children cannot be told apart (a node that owes its HTML to others, two runs
 * of text that are one child). Reads OLD, changes nothing.
 */
export function planInlineUpdate(
  old: Element,
  oldNode: AstNode,
  node: AstNode,
  inline: InlineRendering,
): ChildUpdate | null {
  const before = oldNode.children;
  const after = node.children;
  if (!before || !after || before.length < INLINE_UPDATE_CHILDREN) return null;
  const shell = inline.shell(node);
  if (!shell || !inline.shell(oldNode)) return null;
  const most = Math.min(before.length, after.length);
  let start = 0;
  while (start < most && before[start] === after[start]) start++;
  let end = 0;
  while (end < most - start && before[before.length - 1 - end] === after[after.length - 1 - end]) end++;
  if (2 * (start + end) < after.length) return null;
  // The kept nodes next to the ones rendered again show elements: a run of text would be one
  // child with the text next to it.
  while (start > 0 && inline.shape(before[start - 1]) !== 'element') start--;
  let stop = before.length - end;
  while (stop < before.length && inline.shape(before[stop]) !== 'element') stop++;
  // Nodes without a known shape (links, line breaks) between the edit and the nearest element
  // leave too little kept: rendering the rest, reading it in and comparing it child by child
  // cost more than rendering the block whole (a paragraph of 100,000 links: 1.9 s a key).
  if (2 * (start + before.length - stop) < after.length) return null;
  const childrenBefore = childCount(before, 0, Math.max(0, start - 1), inline);
  const childrenAfter = childCount(before, stop, before.length, inline);
  const children = old.childNodes;
  const from = start > 0 ? children[childrenBefore] : old.firstChild;
  const to = stop < before.length ? children[children.length - childrenAfter] : null;
  if (childrenBefore < 0 || childrenAfter < 0 || from === undefined || to === undefined) return null;
  if ((start > 0 && from?.nodeType !== Node.ELEMENT_NODE) || (to && to.nodeType !== Node.ELEMENT_NODE)) {
    return null;
  }
  // The node before those rendered again is rendered with them: the first may rewrite its HTML.
  const nodes = after.slice(Math.max(0, start - 1), after.length - (before.length - stop));
  const fresh = parseSingleRootHtml(old.ownerDocument, `${shell[0]}${inline.render(nodes)}${shell[1]}`);
  if (!fresh || !sameAttributeNames(old, fresh)) return null;
  if (old.localName !== fresh.localName || old.namespaceURI !== fresh.namespaceURI) return null;
  return planChildRange(from, to, fresh);
}

// The element children and text runs the nodes from FROM up to TO show; -1 when one of them owes
// its HTML to others.
function childCount(nodes: readonly AstNode[], from: number, to: number, inline: InlineRendering): number {
  let count = 0;
  let text = false;
  for (let i = from; i < to; i++) {
    const shape = inline.shape(nodes[i]);
    if (shape === null) return -1;
    if (shape === 'element' || !text) count++;
    text = shape === 'text';
  }
  return count;
}

/**
 * Brings OLD to the fresh element's attributes and children as planned; the elements taken out
 * go to `removed`, those put in to `added`.
 */
export function applyChildUpdate(
  old: Element,
  update: ChildUpdate,
  added: Element[],
  removed: Element[],
): void {
  takeAttributes(old, update.fresh);
  const inner = update.inner;
  if (inner?.kind === 'element') {
    applyChildUpdate(inner.old, inner.update, added, removed);
    return;
  }
  if (inner) {
    inner.old.replaceData(inner.at, inner.count, inner.data);
    return;
  }
  for (let node = update.oldFirst; node && node !== update.oldAfter;) {
    const next = node.nextSibling;
    if (node.nodeType === Node.ELEMENT_NODE) removed.push(node as Element);
    node.remove();
    node = next;
  }
  for (let node = update.freshFirst; node && node !== update.freshAfter;) {
    const next = node.nextSibling;
    if (node.nodeType === Node.ELEMENT_NODE) added.push(node as Element);
    old.insertBefore(node, update.oldAfter);
    node = next;
  }
}

/** Whether two elements have the same attribute names in the same order. */
export function sameAttributeNames(a: Element, b: Element): boolean {
  const x = a.attributes;
  const y = b.attributes;
  if (x.length !== y.length) return false;
  for (let i = 0; i < x.length; i++) if (x[i].name !== y[i].name) return false;
  return true;
}

/** Gives BEFORE the attribute values of AFTER, which has the same attribute names. */
export function takeAttributes(before: Element, after: Element): void {
  for (const { name, value } of Array.from(after.attributes)) {
    if (before.getAttribute(name) !== value) before.setAttribute(name, value);
  }
}

/**
 * Whether an old node shows what a freshly parsed one will show once hydrated: the same markup,
 * where a typeset formula stands for a placeholder of the same formula (hydration would put the
 * typeset one in its place).
 */
export function sameShown(old: Node, fresh: Node): boolean {
  if (old.nodeType !== fresh.nodeType) return false;
  if (old.nodeType !== Node.ELEMENT_NODE) return old.nodeValue === fresh.nodeValue;
  const a = old as Element;
  const b = fresh as Element;
  if (a.getAttribute(HYDRATED_ATTR) === 'math') {
    return (
      b.matches(PLACEHOLDERS.math.selector) && !b.hasAttribute(HYDRATED_ATTR) && mathKey(a) === mathKey(b)
    );
  }
  if (a.localName !== b.localName || a.namespaceURI !== b.namespaceURI || !sameAttributes(a, b)) return false;
  if (a.childNodes.length !== b.childNodes.length) return false;
  for (let x = a.firstChild, y = b.firstChild; x && y; x = x.nextSibling, y = y.nextSibling) {
    if (!sameShown(x, y)) return false;
  }
  return true;
}

// The same attributes with the same values in the same order: the same serialised tag.
function sameAttributes(a: Element, b: Element): boolean {
  if (!sameAttributeNames(a, b)) return false;
  const x = a.attributes;
  const y = b.attributes;
  for (let i = 0; i < x.length; i++) if (x[i].value !== y[i].value) return false;
  return true;
}
