const MAX_COLS = 3;
const DEFAULT_COLS = 3;
const DEFAULT_GAP = 16;
const ONLY_DIGITS = /^\d+$/;

/** A masonry grid's column count from its cols value: 1 to 3, else 3. */
export function parseMasonryCols(value: string): number {
  if (!ONLY_DIGITS.test(value)) return DEFAULT_COLS;
  const n = Number.parseInt(value, 10);
  return n < 1 || n > MAX_COLS ? DEFAULT_COLS : n;
}

/** A masonry grid's gap in pixels from its gap value: digits only, else 16. */
export function parseMasonryGap(value: string): number {
  return ONLY_DIGITS.test(value) ? Number.parseInt(value, 10) : DEFAULT_GAP;
}

/** Deals items round-robin into n columns, keeping their order; a column may stay empty. */
export function dealIntoColumns<T>(items: readonly T[], n: number): T[][] {
  const columns: T[][] = Array.from({ length: n }, () => []);
  items.forEach((item, k) => columns[k % n].push(item));
  return columns;
}
