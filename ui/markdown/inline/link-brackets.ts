import type { AstNode } from '../ast';
import { delimiterRun } from '../emphasis';
import { IndexStack } from '../common/index-stack';
import { isEscaped } from '../common/text';
import {
  matchCloseTag,
  matchCommentOrDecl,
  matchOpenTag,
  matchProcessingInstruction,
} from '../html/html-match';
import { scanAngleDestination, scanRawDestination } from './link-destination';
import { firstAtOrAbove, nextIndexOf, nextUnescaped } from './text-scan';

/** Per-text memo of the bracket scans: with one map per text the scans stay linear in its length. */
export type BracketCache = Map<string, unknown>;

const isSpaceOrTab = (ch: string | undefined): boolean => ch === ' ' || ch === '\t';
const skipSpacesAndTabs = (text: string, i: number): number => {
  while (isSpaceOrTab(text[i])) i++;
  return i;
};

const UNKNOWN = -2;
const BACKSLASH = 0x5c;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;

/**
 * The results of one scan over a text by index, UNKNOWN where not yet computed. It starts as a
 * map and becomes a table as long as the text once it holds a good part of it: thousands of
 * nested alt and link texts are each scanned at a few places, and a table per text made them
 * quadratic in allocation alone, while a text scanned everywhere wants the table.
 */
class IndexMemo {
  // The first index stored and its value: most texts are scanned at one place, so the map is
  // made for a second one only.
  private firstIndex = -1;
  private firstValue = UNKNOWN;
  private sparse: Map<number, number> | null = null;
  // Values stored less UNKNOWN, so that a new table's zeros read as UNKNOWN: no pass to fill it,
  // and the pages of a long text's table that no scan reaches are never written.
  private dense: Int32Array | null = null;

  constructor(private readonly length: number) {}

  get(i: number): number {
    if (this.dense) return this.dense[i] + UNKNOWN;
    if (i === this.firstIndex) return this.firstValue;
    return this.sparse?.get(i) ?? UNKNOWN;
  }

  set(i: number, value: number): void {
    if (this.dense) {
      this.dense[i] = value - UNKNOWN;
      return;
    }
    if (this.firstIndex < 0 || i === this.firstIndex) {
      this.firstIndex = i;
      this.firstValue = value;
      return;
    }
    const sparse = (this.sparse ??= new Map());
    sparse.set(i, value);
    const size = sparse.size + 1;
    if (size > 32 && size * 64 > this.length) {
      const dense = new Int32Array(this.length + 1);
      dense[this.firstIndex] = this.firstValue - UNKNOWN;
      for (const [k, v] of sparse) dense[k] = v - UNKNOWN;
      this.dense = dense;
      this.sparse = null;
    }
  }
}

function memoTable(cache: BracketCache, name: string, length: number): IndexMemo {
  const known = cache.get(name);
  if (known instanceof IndexMemo) return known;
  const table = new IndexMemo(length);
  cache.set(name, table);
  return table;
}

function memo(
  cache: BracketCache | undefined,
  name: string,
  text: string,
  i: number,
  compute: () => number,
): number {
  if (!cache) return compute();
  const table = memoTable(cache, name, text.length);
  let value = table.get(i);
  if (value === UNKNOWN) {
    value = compute();
    table.set(i, value);
  }
  return value;
}

/** The index of the "]" closing a label that starts at i; −1 at a "[" or the end. */
export function scanLabelEnd(text: string, i: number): number {
  for (let j = i; j < text.length; j++) {
    const ch = text[j];
    if (ch === '\\') j++;
    else if (ch === '[') return -1;
    else if (ch === ']') return j;
  }
  return -1;
}

/** The index after the code span whose backtick run starts at i; i when it is not closed. */
export function skipCodeSpan(text: string, i: number, cache?: BracketCache): number {
  let open = i;
  while (text[open] === '`') open++;
  const length = open - i;
  if (length === 0) return i;
  if (!cache) {
    for (let j = open; j < text.length;) {
      const at = text.indexOf('`', j);
      if (at < 0) break;
      let end = at;
      while (text[end] === '`') end++;
      if (end - at === length) return end;
      j = end;
    }
    return i;
  }
  // The first later run of the same length closes the span: look it up among the runs of
  // that length instead of walking the text again for every run.
  const starts = backtickRuns(text, cache).get(length) ?? [];
  const at = firstAtOrAbove(starts, open);
  return at < starts.length ? starts[at] + length : i;
}

// The start of every whole backtick run of the text, by run length, in text order.
function backtickRuns(text: string, cache: BracketCache): Map<number, number[]> {
  const known = cache.get('backtickRuns');
  if (known instanceof Map) return known as Map<number, number[]>;
  const runs = new Map<number, number[]>();
  for (let at = text.indexOf('`'); at >= 0;) {
    let end = at;
    while (text[end] === '`') end++;
    const list = runs.get(end - at);
    if (list) list.push(at);
    else runs.set(end - at, [at]);
    at = text.indexOf('`', end);
  }
  cache.set('backtickRuns', runs);
  return runs;
}

/** The end of an HTML construct at i, the way the bracket scan sees them, or −1. */
function matchHtmlConstruct(text: string, i: number, cache?: BracketCache): number {
  const next = text[i + 1];
  if (next === '/') return matchCloseTag(text, i, true);
  if (next === '?') return onOneLine(text, i, matchProcessingInstruction(text, i, cache));
  if (next !== '!') return matchOpenTag(text, i, true, cache);
  if (text.startsWith('<!--', i)) return matchCommentOrDecl(text, i, cache);
  if (/[a-z]/i.test(text[i + 2] ?? '')) {
    const gt = nextIndexOf(text, '>', i + 2, cache);
    return onOneLine(text, i, gt < 0 ? -1 : gt + 1);
  }
  return onOneLine(text, i, matchCommentOrDecl(text, i, cache));
}

// Processing instructions, declarations and CDATA count here only within one line.
function onOneLine(text: string, i: number, end: number): number {
  return end < 0 || text.slice(i, end).includes('\n') ? -1 : end;
}

/** The index after an HTML construct at i, or after the next ">"; i when there is none. */
export function skipAngleSpan(text: string, i: number, cache?: BracketCache): number {
  return memo(cache, 'angle', text, i, () => {
    const end = matchHtmlConstruct(text, i, cache);
    if (end > i) return end;
    const gt = nextIndexOf(text, '>', i + 1, cache);
    return gt < 0 ? i : gt + 1;
  });
}

/** The index after the destination of "(" at i; i when there is no "(" or the angle form fails. */
export function skipLinkDestination(text: string, i: number, cache?: BracketCache): number {
  if (text[i] !== '(') return i;
  const j = skipSpacesAndTabs(text, i + 1);
  if (text[j] === '<') return scanAngleDestination(text, j)?.next ?? i;
  return scanRawDestination(text, j, cache).next;
}

// Nested scans through images are cut off here, so that "![![![..." cannot exhaust the stack.
const MAX_IMAGE_NESTING = 32;

type GroupKind = 'plain' | 'text';

/**
 * The "]" that closes a bracket group whose "[" is at i − 1, walked without recursion. "plain"
 * groups only pass escapes, code spans and HTML; "text" groups also pass whole inline links and
 * images. Every group closed on the way is remembered, so nested groups are walked once.
 */
function groupEnd(text: string, i: number, kind: GroupKind, cache: BracketCache, depth: number): number {
  const ends = memoTable(cache, `group:${kind}`, text.length);
  const known = ends.get(i);
  if (known !== UNKNOWN) return known;
  // The groups still open, above those of the walks this one is nested in.
  const open = openGroups(cache);
  const base = open.size;
  open.push(i);
  for (let j = i; j < text.length;) {
    const ch = text[j];
    if (ch === '\\') {
      j += 2;
    } else if (ch === '`' || ch === '<') {
      const to = ch === '`' ? skipCodeSpan(text, j, cache) : skipAngleSpan(text, j, cache);
      j = to > j ? to : j + 1;
    } else if (ch === '[') {
      const passed = kind === 'text' ? skipLinkOrImage(text, j, cache, depth) : j;
      if (passed > j) {
        j = passed;
        continue;
      }
      const inner = ends.get(j + 1);
      if (inner >= 0) {
        j = inner + 1;
      } else if (inner === -1) {
        break;
      } else {
        open.push(j + 1);
        j++;
      }
    } else if (ch === ']') {
      ends.set(open.pop(), j);
      if (open.size === base) return j;
      j++;
    } else {
      j++;
    }
  }
  for (let k = base; k < open.size; k++) ends.set(open.at(k), -1);
  open.truncate(base);
  return -1;
}

function openGroups(cache: BracketCache): IndexStack {
  const known = cache.get('openGroups');
  if (known instanceof IndexStack) return known;
  const stack = new IndexStack();
  cache.set('openGroups', stack);
  return stack;
}

// The end of an inline image at j − 1 or an inline link at j; j when neither starts there.
function skipLinkOrImage(text: string, j: number, cache: BracketCache, depth: number): number {
  if (text[j - 1] === '!') {
    const image = skipInlineImage(text, j - 1, cache, depth + 1);
    if (image > j - 1) return image;
  }
  const link = skipInlineLink(text, j, cache);
  return link > j ? link : j;
}

/** The "]" of an inline link's text from i (the "[" at i − 1) that is followed by "("; −1 when none. */
export function findInlineLinkTextEnd(text: string, i: number, cache: BracketCache = new Map()): number {
  return memo(cache, 'inlineEnd', text, i, () => {
    for (let j = i; j < text.length; j++) {
      const ch = text[j];
      if (ch === '\\') {
        j++;
      } else if (ch === '`' || ch === '<') {
        const to = ch === '`' ? skipCodeSpan(text, j, cache) : skipAngleSpan(text, j, cache);
        if (to > j) j = to - 1;
      } else if (ch === '[') {
        const end = groupEnd(text, j + 1, 'plain', cache, 0);
        if (end < 0) return -1;
        j = end;
      } else if (ch === ']') {
        return text[skipSpacesAndTabs(text, j + 1)] === '(' ? j : -1;
      }
    }
    return -1;
  });
}

/** The index after a whole inline link "[text](dest title)" at i; i when there is none. */
export function skipInlineLink(text: string, i: number, cache: BracketCache = new Map()): number {
  if (text[i] !== '[') return i;
  const ends = memoTable(cache, 'skipLink', text.length);
  // A link cannot start where the next "[" begins one: decide a run of brackets from its
  // innermost end outward, without nesting calls.
  let k = i;
  while (ends.get(k) === UNKNOWN && text[k + 1] === '[' && ends.get(k + 1) === UNKNOWN) k++;
  for (; k >= i; k--) {
    if (ends.get(k) !== UNKNOWN) continue;
    const next = text[k + 1] === '[' ? ends.get(k + 1) : k + 1;
    ends.set(k, next > k + 1 ? k : skipInlineLinkTail(text, k, cache));
  }
  return ends.get(i);
}

// The end of "(destination title)" from the "(" at open; −1 when it is not one.
function skipLinkTail(text: string, open: number, cache: BracketCache): number {
  let j = skipLinkDestination(text, open, cache);
  if (j === open) j = open + 1;
  j = skipSpacesAndTabs(text, j);
  const opener = text[j];
  if (opener === '"' || opener === "'" || opener === '(') {
    const k = nextUnescaped(text, opener === '(' ? ')' : opener, j + 1, cache);
    if (k < 0) return -1;
    j = skipSpacesAndTabs(text, k + 1);
  }
  return text[j] === ')' ? j + 1 : -1;
}

function skipInlineLinkTail(text: string, i: number, cache: BracketCache): number {
  const e = findInlineLinkTextEnd(text, i + 1, cache);
  if (e < 0) return i;
  const open = skipSpacesAndTabs(text, e + 1);
  if (text[open] !== '(') return i;
  const end = skipLinkTail(text, open, cache);
  return end < 0 ? i : end;
}

/** The index after a whole inline image "![alt](dest title)" at i; i when there is none. */
export function skipInlineImage(text: string, i: number, cache: BracketCache = new Map(), depth = 0): number {
  if (text[i] !== '!' || text[i + 1] !== '[' || depth > MAX_IMAGE_NESTING) return i;
  return memo(cache, 'skipImage', text, i, () => {
    const e = findLinkTextEnd(text, i + 2, cache, depth);
    if (e < 0) return i;
    const open = skipSpacesAndTabs(text, e + 1);
    if (text[open] !== '(') return i;
    const end = skipLinkTail(text, open, cache);
    return end < 0 ? i : end;
  });
}

/**
 * For one delimiter character, the number of opening delimiters the backward walk of
 * emphasisCrossesBracket collects from each index down to the start of the text.
 */
function openerSums(text: string, ch: string, cache: BracketCache): Int32Array {
  const key = `openers:${ch}`;
  const known = cache.get(key);
  if (known instanceof Int32Array) return known;
  const sums = new Int32Array(text.length);
  for (let j = 0; j < text.length; j++) {
    const run = text[j] === ch && !isEscaped(text, j) ? delimiterRun(text, j, ch) : null;
    if (run && run.canOpen) sums[j] = run.numdelims + (j - run.numdelims >= 0 ? sums[j - run.numdelims] : 0);
    else sums[j] = j > 0 ? sums[j - 1] : 0;
  }
  cache.set(key, sums);
  return sums;
}

/** Whether an emphasis run that opened before the bracket at b closes at i, inside the text. */
export function emphasisCrossesBracket(
  text: string,
  b: number,
  i: number,
  cache: BracketCache = new Map(),
): boolean {
  const ch = text[i];
  if (ch !== '*' && ch !== '_') return false;
  const closing = delimiterRun(text, i, ch);
  if (!closing || !closing.canClose) return false;
  // Walking back from b − 1, openers use up the closing run; the walk is the same from any
  // index, so the counts are summed once per text.
  const collected = b - 1 >= 0 ? openerSums(text, ch, cache)[b - 1] : 0;
  if (collected < closing.numdelims) return false;
  return text[skipSpacesAndTabs(text, i + closing.numdelims)] !== ']';
}

/** The "]" that closes the link text whose "[" is at i − 1, or −1. */
export function findLinkTextEnd(text: string, i: number, cache: BracketCache = new Map(), depth = 0): number {
  return memo(cache, 'textEnd', text, i, () => {
    const b = i - 1;
    for (let j = i; j < text.length; j++) {
      const ch = text[j];
      if (ch === '\\') {
        j++;
      } else if ((ch === '*' || ch === '_') && emphasisCrossesBracket(text, b, j, cache)) {
        // An emphasis that opened before the bracket closes inside it: no link text.
        return -1;
      } else if (ch === '`' || ch === '<') {
        const to = ch === '`' ? skipCodeSpan(text, j, cache) : skipAngleSpan(text, j, cache);
        if (to > j) j = to - 1;
      } else if (ch === '[') {
        // A nested link or image is passed whole, and the "]" right after it closes this text
        // (so a linked badge followed by another is two links); any other "[" opens a group.
        const passed = skipLinkOrImage(text, j, cache, depth);
        const end = passed > j ? passed - 1 : groupEnd(text, j + 1, 'text', cache, depth);
        if (end < 0) return -1;
        j = end;
      } else if (ch === ']') {
        return j;
      }
    }
    return -1;
  });
}

/** Whether a link node occurs among the nodes at any depth (shortcut references and autolinks do not count). */
export function containsLink(nodes: readonly AstNode[] | undefined): boolean {
  if (!nodes) return false;
  return nodes.some((node) => node.type === 'link' || containsLink(node.children));
}

/**
 * Deepest bracket nesting a link text or shortcut reference may hold. Each level of brackets
 * inside a link text is parsed at every level around it, so hostile nesting is cut off here;
 * past it the outer brackets stay text. No real text comes near it.
 */
export const MAX_LINK_TEXT_NESTING = 32;

interface BracketLevels {
  /** Per index of an unescaped "[", the bracket depth it opens. */
  depthAt: Int32Array;
  /** The indexes of the unescaped "[", by the depth they open and then in text order. */
  byDepth: Int32Array;
  /** Where the indexes of each depth, from the lowest, start in byDepth; one more at the end. */
  depthStarts: Int32Array;
  lowest: number;
}

// Brackets counted plainly (escapes passed, code and HTML not looked at): a bound, not a parse.
// Flat tables, not a list per depth: thousands of nested "[" would each make one. Null when no
// "[" of the text can open a nesting past the limit: nearly every text, which then needs no table.
function bracketLevels(text: string, cache: BracketCache): BracketLevels | null {
  const known = cache.get('levels') as BracketLevels | null | undefined;
  if (known !== undefined) return known;
  let depth = 0;
  let lowest = 0;
  let highest = 0;
  let count = 0;
  for (let j = 0; j < text.length; j++) {
    const code = text.charCodeAt(j);
    if (code === BACKSLASH) {
      j++;
    } else if (code === OPEN_BRACKET) {
      depth++;
      if (count++ === 0 || depth < lowest) lowest = depth;
      if (depth > highest) highest = depth;
    } else if (code === CLOSE_BRACKET) {
      depth--;
    }
  }
  // nestsTooDeep answers false at every "[" (and at any other index) within these bounds.
  if (highest - lowest <= MAX_LINK_TEXT_NESTING && highest <= MAX_LINK_TEXT_NESTING) {
    cache.set('levels', null);
    return null;
  }
  const depthAt = new Int32Array(text.length);
  depth = 0;
  const walk = (visit: (j: number) => void): void => {
    for (let j = 0; j < text.length; j++) {
      const ch = text[j];
      if (ch === '\\') j++;
      else if (ch === '[') visit(j);
    }
  };
  for (let j = 0; j < text.length; j++) {
    const ch = text[j];
    if (ch === '\\') {
      j++;
    } else if (ch === '[') {
      depthAt[j] = ++depth;
    } else if (ch === ']') {
      depth--;
    }
  }
  const depthStarts = new Int32Array(Math.max(0, highest - lowest + 1) + 1);
  walk((j) => depthStarts[depthAt[j] - lowest + 1]++);
  for (let d = 1; d < depthStarts.length; d++) depthStarts[d] += depthStarts[d - 1];
  const byDepth = new Int32Array(count);
  const filled = depthStarts.slice(0, -1);
  walk((j) => (byDepth[filled[depthAt[j] - lowest]++] = j));
  const levels = { depthAt, byDepth, depthStarts, lowest };
  cache.set('levels', levels);
  return levels;
}

/** Whether the brackets between the "[" at open and the "]" at close nest deeper than a link text may. */
export function nestsTooDeep(text: string, open: number, close: number, cache: BracketCache): boolean {
  const levels = bracketLevels(text, cache);
  if (!levels) return false;
  const { depthAt, byDepth, depthStarts, lowest } = levels;
  // Depth rises one "[" at a time, so passing the limit means some "[" opens exactly one more.
  const level = depthAt[open] + MAX_LINK_TEXT_NESTING + 1 - lowest;
  if (level < 0 || level + 1 >= depthStarts.length) return false;
  const end = depthStarts[level + 1];
  const at = firstAtOrAbove(byDepth, open + 1, depthStarts[level], end);
  return at < end && byDepth[at] < close;
}
