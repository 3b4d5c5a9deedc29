import { createNode, type AstNode } from './ast';
import { MAX_INLINE_NESTING } from './limits';
import type { InlineParseContext, LexPart } from './parser';
import { isEscaped, readBackslashEscape } from './common/text';

const TEXT = 'text';
const EMPHASIS = 'emphasis';
const STRONG = 'strong';
const MATCH_KEY = 'emphasis:matches';

/** What the run test says about a run of "*" or "_". */
export interface DelimiterRun {
  numdelims: number;
  canOpen: boolean;
  canClose: boolean;
}

/** One run of "*" or "_" in the doubly linked list of the emphasis procedure. */
export interface DelimiterEntry {
  pos: number;
  char: string;
  numdelims: number;
  origdelims: number;
  canOpen: boolean;
  canClose: boolean;
  previous: DelimiterEntry | null;
  next: DelimiterEntry | null;
}

// What a run gave as opener and as closer, summed while pairing: a run that both closes and
// opens can do both, so what it has left does not say which.
interface CountedEntry extends DelimiterEntry {
  openUsed: number;
  closeUsed: number;
}

/** One opener/closer pairing found by processEmphasis. */
export interface EmphasisMatch {
  openPos: number;
  closePos: number;
  useDelims: number;
  openOrig: number;
  closeOrig: number;
}

/** Absent, space, tab, line feed, carriage return or U+00A0: the flanking rules' white space. */
export function isFlankingSpace(ch: string | undefined): boolean {
  return ch === undefined || ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r' || ch === '\u00a0';
}

const PUNCTUATION = /^\p{P}$/u;

/** A character of a Unicode P category (symbols and surrogate halves are not). */
export function isPunctuation(ch: string | undefined): boolean {
  return ch !== undefined && PUNCTUATION.test(ch);
}

/** The run test at index for char: nothing when another char stands there or it is escaped. */
export function delimiterRun(text: string, index: number, char: string): DelimiterRun | null {
  if (text[index] !== char || isEscaped(text, index)) return null;
  const end = runEnd(text, index, char);
  const flags = runFlags(text, index, end, char);
  return { numdelims: end - index, canOpen: (flags & CAN_OPEN) !== 0, canClose: (flags & CAN_CLOSE) !== 0 };
}

const CAN_OPEN = 1;
const CAN_CLOSE = 2;

function runEnd(text: string, index: number, char: string): number {
  let end = index;
  while (end < text.length && text[end] === char) end++;
  return end;
}

// The run test of the run [index, end) as CAN_OPEN and CAN_CLOSE bits: the delimiter list and
// the opening test ask it at every run, and need no object for the answer.
function runFlags(text: string, index: number, end: number, char: string): number {
  const before = index > 0 ? text[index - 1] : '\n';
  const after = end < text.length ? text[end] : '\n';
  const beforeSpace = isFlankingSpace(before);
  const afterSpace = isFlankingSpace(after);
  const beforePunct = isPunctuation(before);
  const afterPunct = isPunctuation(after);
  const left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
  const right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
  const canOpen = char === '*' ? left : left && (!right || beforePunct);
  const canClose = char === '*' ? right : right && (!left || afterPunct);
  return (canOpen ? CAN_OPEN : 0) | (canClose ? CAN_CLOSE : 0);
}

/** Cuts a text into atoms (strong-break constructs, really parsed), escapes and plain runs. */
export function lexEmphasisParts(text: string, ctx: InlineParseContext): LexPart[] {
  const parts: LexPart[] = [];
  let r = 0;
  // The scan of a plain run finds the next atom; keep it so it is not parsed twice.
  let pendingAt = -1;
  let pendingEnd = 0;
  let pendingNode: AstNode | null = null;
  while (r < text.length) {
    let atomEnd = pendingEnd;
    let atom = pendingAt === r ? pendingNode : null;
    pendingAt = -1;
    if (!atom) {
      const result = ctx.parseInlineAt(text, r, true);
      if (result && result.node) {
        atom = result.node;
        atomEnd = result.nextIndex;
      }
    }
    if (atom) {
      parts.push({ start: r, end: atomEnd, node: atom });
      r = atomEnd;
      continue;
    }
    const escape = readBackslashEscape(text, r);
    if (escape) {
      parts.push({
        start: r,
        end: escape.nextIndex,
        node: createNode(TEXT, escape.nextIndex - r, escape.value),
      });
      r = escape.nextIndex;
      continue;
    }
    let o = ctx.nextInlineCandidate(text, r + 1, true);
    while (o < text.length) {
      const result = ctx.parseInlineAt(text, o, true);
      if (result && result.node) {
        pendingAt = o;
        pendingEnd = result.nextIndex;
        pendingNode = result.node;
        break;
      }
      o = ctx.nextInlineCandidate(text, o + 1, true);
    }
    const value = text.slice(r, o);
    parts.push({ start: r, end: o, node: createNode(TEXT, value.length, value) });
    r = o;
  }
  return parts;
}

/** The delimiter list of the runs outside the atom ranges; the first entry or nothing. */
export function buildDelimiterList(
  text: string,
  atoms: readonly { start: number; end: number }[],
): DelimiterEntry | null {
  return delimiterList(text, atoms, false);
}

// Lex parts can be given whole: their text parts are skipped as ranges, not copied out first.
function delimiterList(
  text: string,
  atoms: readonly { start: number; end: number; node?: AstNode }[],
  skipTextParts: boolean,
): CountedEntry | null {
  let first: CountedEntry | null = null;
  let last: CountedEntry | null = null;
  let a = 0;
  let i = 0;
  while (i < text.length) {
    while (a < atoms.length && (atoms[a].end <= i || (skipTextParts && atoms[a].node!.type === TEXT))) a++;
    if (a < atoms.length && atoms[a].start <= i) {
      i = atoms[a].end;
      continue;
    }
    const ch = text[i];
    if (ch !== '*' && ch !== '_') {
      i++;
      continue;
    }
    if (isEscaped(text, i)) {
      i++;
      continue;
    }
    const end = runEnd(text, i, ch);
    const flags = runFlags(text, i, end, ch);
    if (flags !== 0) {
      const entry: CountedEntry = {
        pos: i,
        char: ch,
        numdelims: end - i,
        origdelims: end - i,
        canOpen: (flags & CAN_OPEN) !== 0,
        canClose: (flags & CAN_CLOSE) !== 0,
        previous: last,
        next: null,
        openUsed: 0,
        closeUsed: 0,
      };
      if (last) last.next = entry;
      else first = entry;
      last = entry;
    }
    i = end;
  }
  return first;
}

function openersBottomSlot(closer: DelimiterEntry): number {
  return (closer.char === '_' ? 2 : 8) + (closer.canOpen ? 3 : 0) + (closer.origdelims % 3);
}

function removeEntry(entry: DelimiterEntry): void {
  if (entry.previous) entry.previous.next = entry.next;
  if (entry.next) entry.next.previous = entry.previous;
}

/** The pairings of the delimiter list, in the order they are found. */
export function processEmphasis(first: DelimiterEntry | null): EmphasisMatch[] {
  const matches: EmphasisMatch[] = [];
  pairDelimiters(first, (opener, closer, use) => {
    matches.push({
      openPos: opener.pos,
      closePos: closer.pos,
      useDelims: use,
      openOrig: opener.origdelims,
      closeOrig: closer.origdelims,
    });
  });
  return matches;
}

// The pairing procedure, handing each pairing to record as it is found.
function pairDelimiters(
  first: DelimiterEntry | null,
  record: (opener: DelimiterEntry, closer: DelimiterEntry, use: number) => void,
): void {
  // The start of the list is the bottom marker, and a slot holding null holds the marker; the
  // slots are made when a closer first finds no opener, which most texts never see.
  let openersBottom: (DelimiterEntry | null)[] | null = null;
  let closer: DelimiterEntry | null = first;
  while (closer) {
    if (!closer.canClose) {
      closer = closer.next;
      continue;
    }
    const slot = openersBottomSlot(closer);
    const stop = openersBottom ? openersBottom[slot] : null;
    let opener: DelimiterEntry | null = closer.previous;
    let found: DelimiterEntry | null = null;
    while (opener && opener !== stop) {
      if (opener.char === closer.char && opener.canOpen) {
        const barred =
          (closer.canOpen || opener.canClose) &&
          closer.origdelims % 3 !== 0 &&
          (opener.origdelims + closer.origdelims) % 3 === 0;
        if (!barred) {
          found = opener;
          break;
        }
      }
      opener = opener.previous;
    }
    if (!found) {
      openersBottom ??= new Array<DelimiterEntry | null>(14).fill(null);
      openersBottom[slot] = closer.previous;
      const next: DelimiterEntry | null = closer.next;
      if (!closer.canOpen) removeEntry(closer);
      closer = next;
      continue;
    }
    const use = found.numdelims >= 2 && closer.numdelims >= 2 ? 2 : 1;
    record(found, closer, use);
    found.numdelims -= use;
    closer.numdelims -= use;
    found.next = closer;
    closer.previous = found;
    if (found.numdelims === 0) removeEntry(found);
    if (closer.numdelims === 0) {
      const next: DelimiterEntry | null = closer.next;
      removeEntry(closer);
      closer = next;
    }
  }
}

/** processEmphasis over the runs outside the atoms of the lex parts. */
export function findEmphasisMatches(text: string, parts: readonly LexPart[]): EmphasisMatch[] {
  return processEmphasis(delimiterList(text, parts, true));
}

/** A match with the positions derived from all matches of its text. */
interface Match extends EmphasisMatch {
  order: number;
  innerStart: number;
  effOpen: number;
  matchEnd: number;
  runEnd: number;
}

/** Everything the emphasis parser needs about one text, computed once. */
// Sorted lists searched by halving rather than maps: most texts hold one or two matches, and a
// text with one uses its list of matches for all four.
interface EmphasisIndex {
  parts: readonly LexPart[];
  /** The matches in position order (see `byPosition`), for range look-ups. */
  byOpen: readonly Match[];
  /** The matches by effective opening position. */
  byEffOpen: readonly Match[];
  /** The distinct outermost matches by opener position, in recorded order within one. */
  outerByOpen: readonly Match[];
  /** The distinct outermost matches by effective opening position, in candidate order within one. */
  candidates: readonly Match[];
}

type Range = readonly [number, number];

// Most texts holding "*" or "_" pair none of them (snake_case names, lone stars): their
// indexes share this, never written to.
const NO_MATCHES: readonly Match[] = [];

function indexMatches(text: string, parts: readonly LexPart[]): EmphasisIndex {
  const matches: Match[] = [];
  // Each match's opener and closer, in turn: what they gave in all is known once pairing ends.
  const ends: CountedEntry[] = [];
  pairDelimiters(delimiterList(text, parts, true), (opener, closer, use) => {
    const o = opener as CountedEntry;
    const c = closer as CountedEntry;
    o.openUsed += use;
    c.closeUsed += use;
    ends.push(o, c);
    matches.push({
      openPos: o.pos,
      closePos: c.pos,
      useDelims: use,
      openOrig: o.origdelims,
      closeOrig: c.origdelims,
      order: matches.length,
      innerStart: o.pos + o.origdelims,
      effOpen: 0,
      matchEnd: 0,
      runEnd: c.pos + c.origdelims,
    });
  });
  if (matches.length === 0) {
    return {
      parts,
      byOpen: NO_MATCHES,
      byEffOpen: NO_MATCHES,
      outerByOpen: NO_MATCHES,
      candidates: NO_MATCHES,
    };
  }
  for (let k = 0; k < matches.length; k++) {
    const m = matches[k];
    m.effOpen = m.innerStart - ends[2 * k].openUsed;
    m.matchEnd = m.closePos + ends[2 * k + 1].closeUsed;
  }
  const byOpen = sortedCopy(matches, byPosition);
  const outer = distinct(outermostOfSorted(matches, byOpen));
  return {
    parts,
    byOpen,
    byEffOpen: sortedCopy(matches, (a, b) => a.effOpen - b.effOpen),
    // The sort is stable: within one opener position the first is the first recorded.
    outerByOpen: sortedCopy(outer, (a, b) => a.openPos - b.openPos),
    candidates: sortedCopy(outer, (a, b) => a.effOpen - b.effOpen || byUseThenRunEnd(a, b)),
  };
}

function sortedCopy(set: readonly Match[], order: (a: Match, b: Match) => number): readonly Match[] {
  return set.length < 2 ? set : [...set].sort(order);
}

// The index of the first match at or after pos in a list sorted by the position key.
function firstAtOrAfter(sorted: readonly Match[], pos: number, key: 'effOpen' | 'openPos'): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid][key] < pos) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The first match of a list sorted by effective opening position with that position at pos.
function effOpenAt(sorted: readonly Match[], pos: number): Match | undefined {
  const at = firstAtOrAfter(sorted, pos, 'effOpen');
  return at < sorted.length && sorted[at].effOpen === pos ? sorted[at] : undefined;
}

/** Match t is nested in match e. */
function isNested(t: Match, e: Match): boolean {
  if (t === e) return false;
  if (t.openPos === e.openPos && t.closePos === e.closePos) return t.useDelims > e.useDelims;
  return (
    t.openPos >= e.openPos &&
    t.closePos <= e.closePos &&
    t.innerStart >= e.innerStart &&
    (t.openPos > e.openPos || t.closePos < e.closePos)
  );
}

// By opener, then within an opener by closer from the far end: with matches that never cross
// (a pairing removes every run between its ends) every possible container comes before what
// it contains.
function byPosition(a: Match, b: Match): number {
  return a.openPos - b.openPos || b.closePos - a.closePos || a.useDelims - b.useDelims || a.order - b.order;
}

// The matches of a set nested in another of the set, found in one sweep over the set in
// position order.
function nestedIn(sorted: readonly Match[]): Set<Match> {
  const inner = new Set<Match>();
  let reach = -1; // furthest closer of the matches with a smaller opener
  let reachHolder: Match | null = null;
  let groupStart = 0;
  for (let k = 0; k < sorted.length; k++) {
    const t = sorted[k];
    if (k > 0 && sorted[k - 1].openPos !== t.openPos) {
      for (let g = groupStart; g < k; g++) {
        if (sorted[g].closePos > reach) {
          reach = sorted[g].closePos;
          reachHolder = sorted[g];
        }
      }
      groupStart = k;
    }
    let nested = reachHolder !== null && reach >= t.closePos && isNested(t, reachHolder);
    if (!nested) {
      const head = sorted[groupStart];
      if (head !== t && isNested(t, head)) nested = true;
    }
    if (nested) inner.add(t);
  }
  return inner;
}

/** The matches of set nested in no other match of set, in the order of set. */
function outermost(set: readonly Match[]): readonly Match[] {
  if (set.length < 2) return set;
  return outermostOfSorted(set, [...set].sort(byPosition));
}

// outermost() with the set already sorted by position.
function outermostOfSorted(set: readonly Match[], sorted: readonly Match[]): readonly Match[] {
  if (set.length < 2) return set;
  const inner = nestedIn(sorted);
  return set.filter((m) => !inner.has(m));
}

// Matches of one opener and one closer are recorded one after another: the pair goes on
// matching until one side is used up and leaves the list, so the pair never comes back. In any
// set kept in recorded order the repeats of a pair therefore follow its first.
function distinct(set: readonly Match[]): readonly Match[] {
  if (set.length < 2) return set;
  const out: Match[] = [];
  let last: Match | null = null;
  for (let k = 0; k < set.length; k++) {
    const m = set[k];
    if (last && last.openPos === m.openPos && last.closePos === m.closePos) continue;
    last = m;
    out.push(m);
  }
  return out;
}

function liesIn(m: Match, a: number, b: number): boolean {
  return (
    (m.openPos >= a && m.closePos <= b) || (m.innerStart < m.closePos && m.innerStart >= a && m.closePos <= b)
  );
}

function isDoubledTwin(text: string, m: Match, n: Match): boolean {
  return m.useDelims === 2 && n.useDelims === 2 && text[m.openPos] === text[n.openPos];
}

function byUseThenRunEnd(a: Match, b: Match): number {
  return a.useDelims - b.useDelims || b.runEnd - a.runEnd || a.order - b.order;
}

function indexFor(text: string, ctx: InlineParseContext): EmphasisIndex {
  const cache = ctx.getTextCache(text);
  let index = cache.get(MATCH_KEY) as EmphasisIndex | undefined;
  if (!index) {
    index = indexMatches(text, ctx.getEmphasisLexParts(text));
    cache.set(MATCH_KEY, index);
  }
  return index;
}

function runStart(text: string, i: number): number {
  let s = i;
  while (s > 0 && text[s - 1] === text[i]) s--;
  return s;
}

/** Whether emphasis can open at index: a run start able to open, or a match's opening position. */
export function emphasisCanOpenAt(text: string, index: number, ctx: InlineParseContext): boolean {
  const ch = text[index];
  if (ch !== '*' && ch !== '_') return false;
  if ((index === 0 || text[index - 1] !== ch) && !isEscaped(text, index)) {
    if ((runFlags(text, index, runEnd(text, index, ch), ch) & CAN_OPEN) !== 0) return true;
  }
  return effOpenAt(indexFor(text, ctx).byEffOpen, index) !== undefined;
}

/** The emphasis parser's parse: leftover delimiters as text, or the outermost match opening here. */
export function parseEmphasisAt(
  text: string,
  index: number,
  ctx: InlineParseContext,
): { node: AstNode; nextIndex: number } | null {
  const ch = text[index];
  if (ch !== '*' && ch !== '_') return null;
  const em = indexFor(text, ctx);
  const s0 = runStart(text, index);
  const at = firstAtOrAfter(em.outerByOpen, s0, 'openPos');
  const leading = at < em.outerByOpen.length ? em.outerByOpen[at] : undefined;
  if (leading && leading.openPos === s0 && leading.effOpen > index) {
    const value = text.slice(index, leading.effOpen);
    return { node: createNode(TEXT, value.length, value), nextIndex: leading.effOpen };
  }
  if (!emphasisCanOpenAt(text, index, ctx)) return null;
  const m = effOpenAt(em.candidates, index);
  if (!m) return null;
  const children = matchChildren(text, em, m, [], ctx, 0);
  return {
    node: createNode(m.useDelims === 2 ? STRONG : EMPHASIS, m.matchEnd - index, undefined, children),
    nextIndex: m.matchEnd,
  };
}

/**
 * outermost() of the matches nested in m, in recorded order. Only matches opening within m's
 * span can be nested in it; byOpen bounds the search and hands them over in position order.
 * The sweep of `nestedIn` runs over them as they come, with one shortcut: a match opening
 * strictly inside the span of the sweep's furthest-reaching match is nested in it (matches
 * never cross, and its run starts after that match's opening run), and so is every match up
 * to that span's end, which changes nothing in the sweep. A chain of nested runs then costs a
 * look-up per level instead of a walk over everything it holds.
 */
function outermostInside(em: EmphasisIndex, m: Match): readonly Match[] {
  const sorted = em.byOpen;
  // Most matches hold none: the lists are made at the first one found.
  let out: Match[] | null = null;
  let reach = -1;
  let reachHolder: Match | null = null;
  let group: Match[] | null = null;
  for (let k = firstAtOrAfter(sorted, m.openPos, 'openPos'); k < sorted.length;) {
    const t = sorted[k];
    if (t.openPos > m.closePos) break;
    if (t === m || t.innerStart >= t.closePos || !liesIn(t, m.innerStart, m.closePos) || !isNested(t, m)) {
      k++;
      continue;
    }
    if (group && group[0].openPos !== t.openPos) {
      for (let g = 0; g < group.length; g++) {
        if (group[g].closePos > reach) {
          reach = group[g].closePos;
          reachHolder = group[g];
        }
      }
      group = null;
    }
    if (reachHolder !== null && t.openPos > reachHolder.openPos && t.openPos < reach) {
      k = firstAtOrAfter(sorted, reach, 'openPos');
      continue;
    }
    let nested = reachHolder !== null && reach >= t.closePos && isNested(t, reachHolder);
    if (!nested && group && isNested(t, group[0])) nested = true;
    (group ??= []).push(t);
    if (!nested) (out ??= []).push(t);
    k++;
  }
  return out ? out.sort((x, y) => x.order - y.order) : NO_MATCHES;
}

function matchChildren(
  text: string,
  em: EmphasisIndex,
  m: Match,
  excluded: readonly Range[],
  ctx: InlineParseContext,
  depth: number,
): AstNode[] {
  // Thousands of nested runs would nest this recursion as deep: past the cap, text.
  if (depth >= MAX_INLINE_NESTING) return literalNodes(text, em.parts, m.innerStart, m.closePos, excluded);
  const n = outermostInside(em, m);
  const k = n.length === 0 ? n : n.filter((t) => !isDoubledTwin(text, m, t));
  if (k.length > 0) return buildRange(text, em, m.innerStart, m.closePos, k, excluded, ctx, depth + 1);
  const inner = text.slice(m.innerStart, m.closePos);
  if (n.length > 0) {
    const doubled = text[m.openPos] + text[m.openPos];
    return ctx.parseInline(inner.replaceAll(doubled, ''));
  }
  return ctx.parseInline(inner);
}

// The nodes of [a, b) from candidate matches: literal text around the outermost candidates,
// each candidate a node of its own. The candidates never cross, so the outermost ones found
// at the start stay the outermost of every later, smaller range: one pass over them in order
// gives what re-selecting after every node would.
function buildRange(
  text: string,
  em: EmphasisIndex,
  a: number,
  b: number,
  candidates: readonly Match[],
  excluded: readonly Range[],
  ctx: InlineParseContext,
  depth: number,
): AstNode[] {
  const out: AstNode[] = [];
  const r = distinct(outermost(candidates))
    .filter((m) => liesIn(m, a, b))
    .sort((x, y) => x.openPos - y.openPos || byUseThenRunEnd(x, y));
  let remaining = candidates;
  let x: readonly Range[] = excluded;
  let from = a;
  for (const l of r) {
    if (from >= b) break;
    if (!liesIn(l, from, b)) continue;
    const inside = l.openPos >= from;
    const x2: readonly Range[] = inside ? [...x, [l.effOpen, l.innerStart], [l.closePos, l.matchEnd]] : x;
    remaining = remaining.filter(
      (c) => !(c.openPos === l.openPos && c.closePos === l.closePos && c.useDelims === l.useDelims),
    );
    const headEnd = Math.max(from, Math.min(l.effOpen, b));
    out.push(...literalOrBuilt(text, em, from, headEnd, remaining, x2, ctx, depth));
    out.push(
      createNode(
        l.useDelims === 2 ? STRONG : EMPHASIS,
        inside ? l.matchEnd - l.effOpen : l.closePos - l.innerStart,
        undefined,
        matchChildren(text, em, l, x2, ctx, depth),
      ),
    );
    from = Math.min(l.matchEnd, b);
    x = x2;
  }
  out.push(...literalOrBuilt(text, em, from, b, remaining, x, ctx, depth));
  return out;
}

// A range left between candidates: the candidates in it, or its literal text.
function literalOrBuilt(
  text: string,
  em: EmphasisIndex,
  a: number,
  b: number,
  candidates: readonly Match[],
  excluded: readonly Range[],
  ctx: InlineParseContext,
  depth: number,
): AstNode[] {
  if (a >= b) return [];
  if (!candidates.some((m) => liesIn(m, a, b))) return literalNodes(text, em.parts, a, b, excluded);
  return buildRange(text, em, a, b, candidates, excluded, ctx, depth + 1);
}

function literalNodes(
  text: string,
  parts: readonly LexPart[],
  a: number,
  b: number,
  excluded: readonly Range[],
): AstNode[] {
  const out: AstNode[] = [];
  if (a >= b) return out;
  // The excluded ranges are delimiter runs, one pair per enclosing match: mark them once
  // rather than test every character against every range.
  const dropped = new Uint8Array(b - a);
  for (let r = 0; r < excluded.length; r++) {
    const range = excluded[r];
    for (let i = Math.max(range[0], a); i < Math.min(range[1], b); i++) dropped[i - a] = 1;
  }
  for (let p = 0; p < parts.length; p++) {
    const part = parts[p];
    if (part.end <= a || part.start >= b) continue;
    if (part.node.type !== TEXT) {
      if (part.start >= a && part.end <= b) out.push(part.node);
      continue;
    }
    let value = '';
    const to = Math.min(b, part.end);
    for (let i = Math.max(a, part.start); i < to;) {
      if (dropped[i - a]) {
        i++;
        continue;
      }
      let j = i + 1;
      while (j < to && !dropped[j - a]) j++;
      value += text.slice(i, j);
      i = j;
    }
    if (value !== '') out.push(createNode(TEXT, value.length, value));
  }
  return out;
}
