import { isEscaped } from '../common/text';

/** A per-text scratch map (the inline context's text cache); the scans keep their tables there. */
export type ScanCache = Map<string, unknown>;

const NONE = -1;

function table(cache: ScanCache, name: string, build: () => Int32Array): Int32Array {
  const known = cache.get(name);
  if (known instanceof Int32Array) return known;
  const built = build();
  cache.set(name, built);
  return built;
}

// next[k] = the first index at or after k where test holds, or NONE; built right to left once.
function nextTable(text: string, test: (k: number) => boolean): Int32Array {
  const next = new Int32Array(text.length + 1);
  next[text.length] = NONE;
  for (let k = text.length - 1; k >= 0; k--) next[k] = test(k) ? k : next[k + 1];
  return next;
}

/** What a walk that ran out of its allowance answers. */
const UNDECIDED = -2;

/**
 * The first index at or after from where test holds (NONE when none), found by walking while
 * the walks for this table have cost less than the text's length; UNDECIDED once they have.
 * A table costs a pass over the whole text, which a text asked at one or two places (the alt
 * text of each of thousands of nested images) never earns back; past the allowance the table
 * is built, so many far-reaching questions still cost one pass.
 */
function walkWithin(
  cache: ScanCache,
  name: string,
  text: string,
  from: number,
  test: (k: number) => boolean,
): number {
  const key = `walked:${name}`;
  const walked = (cache.get(key) as number | undefined) ?? 0;
  const stop = Math.min(text.length, from + text.length - walked);
  let k = from;
  while (k < stop && !test(k)) k++;
  cache.set(key, walked + (k - from) + 1);
  if (k < stop) return k;
  return stop === text.length ? NONE : UNDECIDED;
}

// The first index at or after from where test holds, from a walk or from the table of name.
function nextWhere(
  cache: ScanCache,
  name: string,
  text: string,
  from: number,
  test: (k: number) => boolean,
): number {
  const known = cache.get(name);
  if (known instanceof Int32Array) return known[from];
  const walked = walkWithin(cache, name, text, from, test);
  return walked !== UNDECIDED ? walked : table(cache, name, () => nextTable(text, test))[from];
}

/** The first index at or after from of ch without an escaping backslash, or −1. */
export function nextUnescaped(text: string, ch: string, from: number, cache?: ScanCache): number {
  if (!cache) {
    for (let k = from; k < text.length; k++) if (text[k] === ch && !isEscaped(text, k)) return k;
    return NONE;
  }
  if (from >= text.length) return NONE;
  return nextWhere(cache, `unescaped:${ch}`, text, from, (k) => text[k] === ch && !isEscaped(text, k));
}

/** The first index at or after from where needle begins, or −1. */
export function nextIndexOf(text: string, needle: string, from: number, cache?: ScanCache): number {
  if (!cache) return text.indexOf(needle, from);
  if (from >= text.length) return NONE;
  return nextWhere(cache, `indexOf:${needle}`, text, from, (k) => text.startsWith(needle, k));
}

const isDestinationSpace = (ch: string): boolean =>
  ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r' || ch === '\u000b' || ch === '\f';

/**
 * The end of a destination without brackets that starts at from: the first white space, or the
 * first ")" that no "(" after from balances, whichever comes first; the end of the text else.
 */
export function rawDestinationEnd(text: string, from: number, cache: ScanCache): number {
  const walked = walkDestination(cache, text, from);
  if (walked !== UNDECIDED) return walked;
  const space = table(cache, 'destinationSpace', () => nextTable(text, (k) => isDestinationSpace(text[k])));
  const close = table(cache, 'unbalancedClose', () => unbalancedCloses(text));
  const atSpace = space[from];
  const atClose = close[from];
  if (atSpace < 0) return atClose < 0 ? text.length : atClose;
  return atClose < 0 ? atSpace : Math.min(atSpace, atClose);
}

// rawDestinationEnd by walking, within the allowance of walkWithin; UNDECIDED past it.
function walkDestination(cache: ScanCache, text: string, from: number): number {
  if (cache.get('unbalancedClose') instanceof Int32Array) return UNDECIDED;
  let depth = 0;
  const end = walkWithin(cache, 'destination', text, from, (k) => {
    const ch = text[k];
    if (isDestinationSpace(ch)) return true;
    if ((ch !== '(' && ch !== ')') || isEscaped(text, k)) return false;
    if (ch === '(') depth++;
    else if (depth-- === 0) return true;
    return false;
  });
  return end === NONE ? text.length : end;
}

// For each index, the first ")" from there on that is not balanced by a "(" after the index.
function unbalancedCloses(text: string): Int32Array {
  const n = text.length;
  const match = new Int32Array(n).fill(NONE);
  const open: number[] = [];
  for (let k = 0; k < n; k++) {
    if ((text[k] !== '(' && text[k] !== ')') || isEscaped(text, k)) continue;
    if (text[k] === '(') open.push(k);
    else if (open.length > 0) match[open.pop() as number] = k;
  }
  const result = new Int32Array(n + 1);
  result[n] = NONE;
  for (let k = n - 1; k >= 0; k--) {
    const ch = text[k];
    if (ch === ')' && !isEscaped(text, k)) result[k] = k;
    else if (ch === '(' && !isEscaped(text, k)) result[k] = match[k] >= 0 ? result[match[k] + 1] : NONE;
    else result[k] = result[k + 1];
  }
  return result;
}

/** The index in an ascending list (or its part from..to) of its first value at or above value; to when none. */
export function firstAtOrAbove(
  sorted: ArrayLike<number>,
  value: number,
  from = 0,
  to = sorted.length,
): number {
  let low = from;
  let high = to;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (sorted[mid] < value) low = mid + 1;
    else high = mid;
  }
  return low;
}
