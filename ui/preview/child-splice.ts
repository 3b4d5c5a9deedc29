import { commonPrefixLength, commonSuffixLength } from '../markdown';
import type { ChildUpdate } from './child-update';

// A paragraph of a hundred thousand links is 4 MB of HTML: reading all of the new HTML in and
// walking both trees node by node to find the one child a key changed took seconds. Where the
// paragraph's children are plain inline markup, the old and the new HTML text tell which of its
// children changed: the same text before and after them reads back as the same children, so only
// the text between is read in.

// Inline elements that read back the same inside a paragraph and inside a template, as long as
// they nest properly and no link holds another one; anything else leaves the walk to the trees.
const INLINE = new Set(
  'a abbr b bdi bdo cite code data del dfn em i ins kbd mark q s samp small span strong sub sup time u var'.split(
    ' ',
  ),
);
const VOID = new Set(['br', 'img', 'wbr']);
const ROOT = 'p';
const ROOT_CLOSE = `</${ROOT}>`;
const LT = 0x3c;
const GT = 0x3e;
const SLASH = 0x2f;
const QUOTE = 0x22;
const EQUALS = 0x3d;

/** The top-level nodes of a stretch of HTML: where each starts and whether it is text. */
interface TopNodes {
  starts: number[];
  text: boolean[];
}

const isNameChar = (code: number) =>
  (code >= 0x61 && code <= 0x7a) || (code >= 0x30 && code <= 0x39) || code === 0x2d;
const isAttrChar = (code: number) =>
  isNameChar(code) || (code >= 0x41 && code <= 0x5a) || code === 0x5f || code === 0x3a || code === 0x2e;
export const isSpace = (code: number) => code === 0x20 || code === 0x0a || code === 0x09 || code === 0x0c;

/**
 * The end of the tag that opens at AT (after its ">"), its name, whether it closes and whether it
 * ends in "/>"; null for anything but a tag of lower-case name with double-quoted values.
 */
export function scanTag(
  html: string,
  at: number,
): { end: number; name: string; close: boolean; selfClose: boolean } | null {
  let i = at + 1;
  const close = html.charCodeAt(i) === SLASH;
  if (close) i++;
  const nameStart = i;
  while (isNameChar(html.charCodeAt(i))) i++;
  if (i === nameStart) return null;
  const name = html.slice(nameStart, i);
  for (;;) {
    const code = html.charCodeAt(i);
    if (code === GT) return { end: i + 1, name, close, selfClose: false };
    if (code === SLASH && html.charCodeAt(i + 1) === GT && !close)
      return { end: i + 2, name, close, selfClose: true };
    if (close || !isSpace(code)) return null;
    while (isSpace(html.charCodeAt(i))) i++;
    if (html.charCodeAt(i) === GT || html.charCodeAt(i) === SLASH) continue;
    const attrStart = i;
    while (isAttrChar(html.charCodeAt(i))) i++;
    if (i === attrStart) return null;
    if (html.charCodeAt(i) !== EQUALS) continue;
    if (html.charCodeAt(i + 1) !== QUOTE) return null;
    const valueEnd = html.indexOf('"', i + 2);
    if (valueEnd < 0) return null;
    i = valueEnd + 1;
  }
}

/** The top-level nodes of HTML from FROM to TO, or null where it is not plain, complete inline markup. */
function topNodes(html: string, from: number, to: number): TopNodes | null {
  const starts: number[] = [];
  const text: boolean[] = [];
  const open: string[] = [];
  let links = 0;
  for (let i = from; i < to;) {
    if (html.charCodeAt(i) !== LT) {
      const next = html.indexOf('<', i);
      const end = next < 0 || next > to ? to : next;
      if (open.length === 0) {
        starts.push(i);
        text.push(true);
      }
      i = end;
      continue;
    }
    const tag = scanTag(html, i);
    if (!tag || tag.end > to) return null;
    if (open.length === 0) {
      starts.push(i);
      text.push(false);
    }
    if (tag.close) {
      if (open.pop() !== tag.name) return null;
      if (tag.name === 'a') links--;
    } else if (VOID.has(tag.name)) {
      // nothing to close
    } else if (INLINE.has(tag.name) && !tag.selfClose) {
      if (tag.name === 'a' && links++ > 0) return null;
      open.push(tag.name);
    } else {
      return null;
    }
    i = tag.end;
  }
  return open.length === 0 ? { starts, text } : null;
}

// Where a paragraph's opening tag ends, when its HTML is one paragraph of nothing but its content.
function contentStart(html: string): number {
  if (!html.startsWith(`<${ROOT}`) || !html.endsWith(ROOT_CLOSE)) return -1;
  const tag = scanTag(html, 0);
  return tag && tag.name === ROOT && !tag.close && !tag.selfClose ? tag.end : -1;
}

/**
 * What brings OLD, a paragraph that shows OLD_HTML, to NEW_HTML by reading in only the children
 * between the two texts' common start and end; null when either is not a paragraph of plain
 * inline markup, OLD's children are not those of OLD_HTML, or it would keep no more than half of
 * the new children. Both texts are as a block's HTML is
 * compared (no data-hash attributes); RAW is the new text as rendered. Reads OLD, changes nothing.
 */
export function planChildSplice(
  old: Element,
  oldHtml: string,
  newHtml: string,
  raw: string,
): ChildUpdate | null {
  const doc = old.ownerDocument;
  if (old.localName !== ROOT) return null;
  const ot = contentStart(oldHtml);
  const nt = contentStart(newHtml);
  if (ot < 0 || nt < 0) return null;
  // The new children are read from the compared text: it must be the rendered one.
  const rawStart = contentStart(raw.trim());
  if (rawStart < 0 || raw.indexOf('data-hash', rawStart) >= 0 || old.querySelector('[data-hash]'))
    return null;
  const oe = oldHtml.length - ROOT_CLOSE.length;
  const ne = newHtml.length - ROOT_CLOSE.length;
  const oldLength = oe - ot;
  const newLength = ne - nt;
  const nodes = topNodes(oldHtml, ot, oe);
  if (!nodes || nodes.starts.length !== old.childNodes.length) return null;
  const { starts, text } = nodes;
  const count = starts.length;
  const boundary = (k: number) => (k < count ? starts[k]! : oe);
  const shortest = Math.min(oldLength, newLength);
  const prefix = commonPrefixLength(oldHtml, newHtml, ot, shortest);
  const suffix = commonSuffixLength(oldHtml, oe, newHtml, ne, shortest);
  // Old children [0, lo) lie in the common start, [hi, count) in the common end.
  let lo = 0;
  while (lo < count && boundary(lo + 1) - ot <= prefix) lo++;
  let hi = count;
  while (hi > 0 && oe - boundary(hi - 1) <= suffix) hi--;
  if (lo > hi) lo = hi;
  while (lo > 0 && boundary(lo) - ot + (oe - boundary(hi)) > newLength) lo--;
  const middle = () => newHtml.slice(nt + boundary(lo) - ot, ne - (oe - boundary(hi)));
  const between = middle();
  let fresh = topNodes(between, 0, between.length);
  if (!fresh) return null;
  // Text read in beside a kept text child would be one text node with it in a fresh reading; with
  // nothing read in, two kept text children would.
  const empty = fresh.starts.length === 0;
  let joinBefore = lo > 0 && text[lo - 1]! && (empty || fresh.text[0]!);
  let joinAfter = hi < count && text[hi]! && (empty || fresh.text[fresh.text.length - 1]!);
  if (empty && !(joinBefore && joinAfter)) joinBefore = joinAfter = false;
  if (joinBefore) lo--;
  if (joinAfter) hi++;
  const html = middle();
  fresh = topNodes(html, 0, html.length);
  if (!fresh) return null;
  // As with the walk over the trees, only an element keeping most of its children is updated.
  if (lo + (count - hi) <= fresh.starts.length) return null;
  const template = doc.createElement('template');
  template.innerHTML = html;
  const content = template.content;
  if (content.childNodes.length !== fresh.starts.length) return null;
  const root = doc.createElement('template');
  root.innerHTML = newHtml.slice(0, nt) + ROOT_CLOSE;
  const element = root.content.firstElementChild;
  if (!element) return null;
  const children = old.childNodes;
  // The children at the edges of what is kept are those the old text says.
  for (const k of [lo - 1, lo, hi - 1, hi]) {
    if (k >= 0 && k < count && (children[k]!.nodeType === Node.TEXT_NODE) !== text[k]) return null;
  }
  const oldAfter = hi < count ? children[hi]! : null;
  return {
    fresh: doc.adoptNode(element),
    oldFirst: lo < hi ? children[lo]! : oldAfter,
    oldAfter,
    freshFirst: content.firstChild,
    freshAfter: null,
  };
}
