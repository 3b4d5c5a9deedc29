import { commonPrefixLength, commonSuffixLength, decodeEntities } from '../markdown';
import { isSpace, scanTag } from './child-splice';
import { placeInRun, runData, sameAttributeNames, textRun, type ChildUpdate } from './child-update';

// A key typed into a long line inside quotes changes one text nested in a chain of elements: its
// HTML read in whole (a hundred thousand ">" are 400 kB of entities) was most of the render.
// Where the old and the new HTML are the same chain of opening tags around one text, only the
// tags are read in, and the text takes its new units in place.

/** Texts shorter than this are read in with their element, as any changed block is. */
const LONG_TEXT_UNITS = 8192;
// Elements that hold one element or one text as a fresh reading would nest them.
const CHAIN = new Set(['blockquote', 'p', 'div', 'li', 'ul', 'ol', 'section']);
const LT = 0x3c;
// The references the renderer writes for text.
const REFERENCES: readonly string[] = ['&lt;', '&gt;', '&quot;', '&#39;', '&amp;'];
// Each reference at the unit after its "&", less FIRST_UNIT.
const FIRST_UNIT = 0x23;
const REFERENCE_BY_UNIT: (string | undefined)[] = [];
for (const reference of REFERENCES) REFERENCE_BY_UNIT[reference.charCodeAt(1) - FIRST_UNIT] = reference;
const AMPERSAND = 0x26;
/** The longest of them. */
const LONGEST_REFERENCE = 6;

/** A chain of opening tags around one text and the closing tags after it, as positions in its HTML. */
interface Chain {
  names: string[];
  /** Where the text starts (after the last opening tag) and ends (at the first closing one). */
  textStart: number;
  textEnd: number;
}

function skipSpace(html: string, at: number): number {
  while (at < html.length && isSpace(html.charCodeAt(at))) at++;
  return at;
}

// HTML that is opening tags with white space between, a text, and the closing tags in turn.
function chainOf(html: string): Chain | null {
  const names: string[] = [];
  let at = 0;
  for (;;) {
    const next = names.length === 0 ? at : skipSpace(html, at);
    if (html.charCodeAt(next) !== LT) break;
    const tag = scanTag(html, next);
    if (!tag || tag.close || tag.selfClose || !CHAIN.has(tag.name)) return null;
    names.push(tag.name);
    at = tag.end;
  }
  const textEnd = html.indexOf('<', at);
  if (names.length === 0 || textEnd <= at) return null;
  let end = textEnd;
  for (let k = names.length - 1; k >= 0; k--) {
    end = skipSpace(html, end);
    const close = `</${names[k]}>`;
    if (!html.startsWith(close, end)) return null;
    end += close.length;
  }
  return end === html.length ? { names, textStart: at, textEnd } : null;
}

// The units HTML from FROM to TO reads as, when each "&" there opens one of REFERENCES inside
// it; -1 otherwise. Decoding the whole of a long text took longer than reading it in.
function textLength(html: string, from: number, to: number): number {
  let length = to - from;
  // Unit by unit: a search for each "&" cost more than the units between them in dense text.
  for (let at = from; at < to; at++) {
    if (html.charCodeAt(at) !== AMPERSAND) continue;
    const units = referenceUnits(html, at);
    if (units === 0 || at + units > to) return -1;
    length -= units - 1;
    at += units - 1;
  }
  return length;
}

// The length of the reference of REFERENCES that starts at AT, told by the unit after its "&"; 0
// for none. Its units are compared one by one: a call to compare them, made for each of a long
// text's hundred thousand references, was most of the walk in WebKit.
function referenceUnits(html: string, at: number): number {
  const reference = REFERENCE_BY_UNIT[html.charCodeAt(at + 1) - FIRST_UNIT];
  if (reference === undefined) return 0;
  for (let k = reference.length - 1; k > 1; k--) {
    if (html.charCodeAt(at + k) !== reference.charCodeAt(k)) return 0;
  }
  return reference.length;
}

// Where the reference around AT in HTML starts and ends, or null when none is.
function referenceAround(html: string, at: number): { start: number; end: number } | null {
  const start = html.lastIndexOf('&', at - 1);
  if (start < 0 || at - start >= LONGEST_REFERENCE) return null;
  const end = html.indexOf(';', start) + 1;
  return end > at ? { start, end } : null;
}

// The elements of the chain under ROOT, outermost first, when each holds the next as its one
// element and the last holds one text alone; null otherwise.
function elementsOf(root: Element, names: readonly string[]): Element[] | null {
  const out: Element[] = [];
  let el: Element | null = root;
  for (let k = 0; k < names.length; k++) {
    if (!el || el.localName !== names[k]) return null;
    out.push(el);
    if (k < names.length - 1 && el.firstElementChild !== el.lastElementChild) return null;
    el = el.firstElementChild;
  }
  return out;
}

/**
 * What brings OLD, an element that shows OLD_HTML, to NEW_HTML when both are the same chain of
 * opening tags (quotes, paragraphs, list items) around one text and differ only in that text:
 * the elements take the new attributes, the text its new units in place. Null for anything
 * else. Both texts are as a block's HTML is compared (no data-hash attributes); RAW is the new
 * HTML as rendered, whose tags are read in. A short text is left to a reading, which costs little.
 * Reads OLD, changes nothing.
 */
export function planTextSplice(
  old: Element,
  oldHtml: string,
  newHtml: string,
  raw: string,
): ChildUpdate | null {
  if (newHtml.length < LONG_TEXT_UNITS) return null;
  const before = chainOf(oldHtml);
  const after = chainOf(newHtml);
  if (!before || !after) return null;
  if (oldHtml.slice(0, before.textStart) !== newHtml.slice(0, after.textStart)) return null;
  if (oldHtml.slice(before.textEnd) !== newHtml.slice(after.textEnd)) return null;
  const rendered = raw.trim();
  const tags = chainOf(rendered);
  if (!tags || tags.names.length !== after.names.length) return null;
  const olds = elementsOf(old, before.names);
  // The last holds one text, which a reading cuts into texts of 64 K units.
  const texts = olds && textRun(olds[olds.length - 1].firstChild, null);
  if (!olds || !texts || texts.length === 0) return null;
  const edit = textEdit(oldHtml, before, newHtml, after, runData(texts));
  const place = edit && placeInRun(texts, edit.at, edit.count);
  if (!edit || !place) return null;
  // The tags alone, closed by the reading: each element with its new attributes.
  const template = old.ownerDocument.createElement('template');
  template.innerHTML = rendered.slice(0, tags.textStart);
  const root = template.content.firstElementChild;
  const fresh = root && elementsOf(root, after.names.slice(0, -1));
  const innermost = fresh && (fresh.length > 0 ? fresh[fresh.length - 1].firstElementChild : root);
  if (!fresh || !innermost || innermost.localName !== after.names[after.names.length - 1]) return null;
  fresh.push(innermost);
  if (fresh.some((el, k) => !sameAttributeNames(olds[k], el))) return null;
  let update: ChildUpdate = {
    fresh: innermost,
    oldFirst: null,
    oldAfter: null,
    freshFirst: null,
    freshAfter: null,
    inner: { kind: 'text', old: place.text, at: place.at, count: edit.count, data: edit.data },
  };
  for (let k = fresh.length - 2; k >= 0; k--) {
    update = {
      fresh: fresh[k],
      oldFirst: null,
      oldAfter: null,
      freshFirst: null,
      freshAfter: null,
      inner: { kind: 'element', old: olds[k + 1], update },
    };
  }
  return update;
}

// The units of the old text, shown as DATA, that the new text replaces and what replaces them:
// the two texts' HTML differs only between their common start and end, which are cut so that
// no reference is split. Null when a text holds a reference the renderer does not write or
// units a reading would change, or DATA is not what the old HTML reads as.
function textEdit(
  oldHtml: string,
  before: Chain,
  newHtml: string,
  after: Chain,
  data: string,
): { at: number; count: number; data: string } | null {
  const { textStart: os, textEnd: oe } = before;
  const { textStart: ns, textEnd: ne } = after;
  const shortest = Math.min(oe - os, ne - ns);
  // The HTML before the texts is the same: they start at the same place.
  let head = commonPrefixLength(oldHtml, newHtml, os, shortest);
  const cut = referenceAround(oldHtml, os + head);
  if (cut && cut.start >= os) head = cut.start - os;
  let tail = commonSuffixLength(oldHtml, oe, newHtml, ne, shortest - head);
  const split = referenceAround(oldHtml, oe - tail);
  if (split && split.start >= os + head) tail = oe - split.end;
  const oldMiddle = oldHtml.slice(os + head, oe - tail);
  const newMiddle = newHtml.slice(ns + head, ne - tail);
  if (/[\r\0]/.test(newMiddle) || oldHtml.includes('\r') || oldHtml.includes('\0')) return null;
  const at = textLength(oldHtml, os, os + head);
  const count = textLength(oldMiddle, 0, oldMiddle.length);
  const rest = textLength(oldHtml, oe - tail, oe);
  if (at < 0 || count < 0 || rest < 0 || textLength(newMiddle, 0, newMiddle.length) < 0) return null;
  if (data.length !== at + count + rest || data.slice(at, at + count) !== decodeEntities(oldMiddle))
    return null;
  return { at, count, data: decodeEntities(newMiddle) };
}
