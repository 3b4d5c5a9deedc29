/**
 * Highest line number a range expands to. No real code block comes near it; without it a range
 * like 1-1000000000 would build a billion numbers and hang the preview. Single numbers are kept
 * as written.
 */
export const MAX_RANGE_LINE = 10_000;

/** Collects the numbers of a line specification such as "1,3-5" as closed intervals. */
function specIntervals(text: string, out: [number, number][]): void {
  for (const raw of text.split(',')) {
    const part = raw.trim();
    if (part === '') continue;
    const dash = part.indexOf('-');
    if (dash < 0) {
      const n = parseInt(part, 10);
      if (!Number.isNaN(n)) out.push([n, n]);
      continue;
    }
    const a = parseInt(part.slice(0, dash), 10);
    const b = parseInt(part.slice(dash + 1), 10);
    if (Number.isNaN(a) || Number.isNaN(b)) continue;
    const lo = Math.min(a, b);
    const hi = Math.min(Math.max(a, b), MAX_RANGE_LINE);
    if (lo === Math.max(a, b)) out.push([lo, lo]);
    else if (lo <= hi) out.push([lo, hi]);
  }
}

/** Ascending distinct numbers of several line specifications together. */
export function parseLineSpecs(specs: readonly string[]): number[] {
  const intervals: [number, number][] = [];
  for (const spec of specs) specIntervals(spec, intervals);
  // Merging before expanding keeps the work bounded by the cap even when a long info string
  // repeats the same huge range many times.
  intervals.sort((x, y) => x[0] - y[0]);
  const lines: number[] = [];
  for (const [lo, hi] of intervals) {
    const start = lines.length > 0 ? Math.max(lo, lines[lines.length - 1] + 1) : lo;
    for (let n = start; n <= hi; n++) lines.push(n);
  }
  return lines;
}

/** Ascending distinct line numbers of a specification such as "1,3-5". */
export function parseLineSpec(text: string): number[] {
  return parseLineSpecs([text]);
}
