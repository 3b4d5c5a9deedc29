import type { LineChange } from './line-change';
import type { EntryList, TopEntry } from './top-blocks';

/** A 0-based line range with both ends inclusive in the touch test. */
export interface LineRange {
  start: number;
  end: number;
}

/** The old lines an edit dirtied: one line of margin on each side, or none. */
export function dirtyRange(changes: readonly LineChange[]): LineRange | null {
  if (changes.length === 0) return null;
  const start = Math.min(...changes.map((c) => c.fromA)) - 1;
  const maxToA = Math.max(...changes.map((c) => c.toA));
  if (start > maxToA) return null;
  return { start, end: maxToA + 1 };
}

/** Whether an entry touches a range; equal ends count, so the neighbours on both sides touch. */
export function touches(entry: TopEntry, range: LineRange): boolean {
  return entry.startLine <= range.end && entry.endLine >= range.start;
}

// The first index whose value passes, for a test that stays true once it is true.
function firstWhere(count: number, pass: (i: number) => boolean): number {
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (pass(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/**
 * The indexes of the first and last entry touching a range, or null. Start and end lines only
 * grow along the list, so the touching entries are one run, found by binary search.
 */
export function touchingSpan(entries: EntryList, range: LineRange): [number, number] | null {
  const first = firstWhere(entries.length, (i) => entries.endLine(i) >= range.start);
  if (first >= entries.length || entries.startLine(first) > range.end) return null;
  const last = firstWhere(entries.length, (i) => entries.startLine(i) > range.end) - 1;
  return [first, last];
}

/** The range grown to the whole entries that touch it. */
export function widenRange(entries: EntryList, range: LineRange): LineRange {
  const span = touchingSpan(entries, range);
  if (!span) return range;
  return {
    start: Math.min(range.start, entries.startLine(span[0])),
    end: Math.max(range.end, entries.endLine(span[1])),
  };
}

/** The new 1-based line of an old 1-based line. */
export function mapOldLine(changes: readonly LineChange[], line: number): number {
  let offset = 0;
  for (const c of changes) {
    if (c.fromA <= line && line <= c.toA) return c.fromB + (line - c.fromA);
    if (c.toA < line) offset += c.insertedLines - c.deletedLines;
  }
  return line + offset;
}

/** The unchanged entries just outside the widened range, either possibly missing. */
export interface Neighbours {
  prev: TopEntry | null;
  next: TopEntry | null;
}

/** The entries just before and after those that touch the widened range. */
export function findNeighbours(entries: EntryList, widened: LineRange): Neighbours {
  const at = (i: number) => (i >= 0 && i < entries.length ? entries.entry(i) : null);
  const span = touchingSpan(entries, widened);
  if (span) return { prev: at(span[0] - 1), next: at(span[1] + 1) };
  const afterPrev = firstWhere(entries.length, (i) => entries.endLine(i) > widened.start);
  const next = firstWhere(entries.length, (i) => entries.startLine(i) >= widened.end);
  return { prev: at(afterPrev - 1), next: at(next) };
}

/** The new lines between the two neighbours, end exclusive. */
export function sliceBounds(
  changes: readonly LineChange[],
  neighbours: Neighbours,
  newLineCount: number,
): { from: number; to: number } {
  const from = neighbours.prev ? mapOldLine(changes, neighbours.prev.endLine + 1) - 1 : 0;
  const to = neighbours.next ? mapOldLine(changes, neighbours.next.startLine + 1) - 1 : newLineCount;
  return { from, to };
}
