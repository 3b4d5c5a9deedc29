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

/** The first index at or after from of ch without an escaping backslash, or −1. */
export function nextUnescaped(text: string, ch: string, from: number, cache?: ScanCache): number {
  if (!cache) {
    for (let k = from; k < text.length; k++) if (text[k] === ch && !isEscaped(text, k)) return k;
    return NONE;
  }
  if (from >= text.length) return NONE;
  return table(cache, `unescaped:${ch}`, () => nextTable(text, (k) => text[k] === ch && !isEscaped(text, k)))[
    from
  ];
}

/** The first index at or after from where needle begins, or −1. */
export function nextIndexOf(text: string, needle: string, from: number, cache?: ScanCache): number {
  if (!cache) return text.indexOf(needle, from);
  if (from >= text.length) return NONE;
  return table(cache, `indexOf:${needle}`, () => nextTable(text, (k) => text.startsWith(needle, k)))[from];
}

const isDestinationSpace = (ch: string): boolean =>
  ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r' || ch === '\u000b' || ch === '\f';

/**
 * The end of a destination without brackets that starts at from: the first white space, or the
 * first ")" that no "(" after from balances, whichever comes first; the end of the text else.
 */
export function rawDestinationEnd(text: string, from: number, cache: ScanCache): number {
  const space = table(cache, 'destinationSpace', () => nextTable(text, (k) => isDestinationSpace(text[k])));
  const close = table(cache, 'unbalancedClose', () => unbalancedCloses(text));
  const atSpace = space[from];
  const atClose = close[from];
  if (atSpace < 0) return atClose < 0 ? text.length : atClose;
  return atClose < 0 ? atSpace : Math.min(atSpace, atClose);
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

/** The index in an ascending list of its first value at or above value (the list's length when none). */
export function firstAtOrAbove(sorted: readonly number[], value: number): number {
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (sorted[mid] < value) low = mid + 1;
    else high = mid;
  }
  return low;
}
