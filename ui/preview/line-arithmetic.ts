import type { LineChange } from './line-change';
import type { TopEntry } from './top-blocks';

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

/** The indexes of the first and last entry touching a range, or null. */
export function touchingSpan(entries: readonly TopEntry[], range: LineRange): [number, number] | null {
  let first = -1;
  let last = -1;
  for (let i = 0; i < entries.length; i++) {
    if (entries[i].startLine > range.end) break;
    if (touches(entries[i], range)) {
      if (first < 0) first = i;
      last = i;
    }
  }
  return first < 0 ? null : [first, last];
}

/** The range grown to the whole entries that touch it. */
export function widenRange(entries: readonly TopEntry[], range: LineRange): LineRange {
  const span = touchingSpan(entries, range);
  if (!span) return range;
  return {
    start: Math.min(range.start, entries[span[0]].startLine),
    end: Math.max(range.end, entries[span[1]].endLine),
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
export function findNeighbours(entries: readonly TopEntry[], widened: LineRange): Neighbours {
  const span = touchingSpan(entries, widened);
  if (span) {
    return { prev: entries[span[0] - 1] ?? null, next: entries[span[1] + 1] ?? null };
  }
  let prev: TopEntry | null = null;
  let next: TopEntry | null = null;
  for (const e of entries) {
    if (e.endLine <= widened.start) prev = e;
    if (!next && e.startLine >= widened.end) next = e;
  }
  return { prev, next };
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
