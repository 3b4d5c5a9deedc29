/** Column counts of a card grid for the three preview widths. */
export interface GridCols {
  sm: number;
  md: number;
  lg: number;
}

const MAX_COLS = 3;
const DEFAULT_GRID_COLS: Readonly<GridCols> = { sm: 1, md: 2, lg: 2 };
const ONLY_DIGITS = /^\d+$/;
const LEADING_DIGITS = /^\d+/;
const BARE_KEY = /([{,]\s*)([A-Za-z_][A-Za-z0-9_]*)(\s*:)/g;

/** The integer of a value's leading digits, limited to 1..3; the default when there is none or it is 0. */
export function clampCols(value: unknown, fallback: number): number {
  const digits = LEADING_DIGITS.exec(String(value));
  if (!digits) return fallback;
  const n = Number.parseInt(digits[0], 10);
  if (n < 1) return fallback;
  return Math.min(n, MAX_COLS);
}

function readRelaxedObject(text: string): Record<string, unknown> | null {
  const json = text.replace(BARE_KEY, '$1"$2"$3').replace(/'/g, '"');
  try {
    const value: unknown = JSON.parse(json);
    return typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** Reads a grid's cols value: one number for all widths, or a relaxed {sm, md, lg} object. */
export function parseGridCols(value: string): GridCols {
  const text = value.trim();
  if (ONLY_DIGITS.test(text)) {
    const n = clampCols(text, 2);
    return { sm: n, md: n, lg: n };
  }
  if (text.startsWith('{')) {
    const object = readRelaxedObject(text);
    if (object) {
      return {
        sm: clampCols(object.sm, DEFAULT_GRID_COLS.sm),
        md: clampCols(object.md, DEFAULT_GRID_COLS.md),
        lg: clampCols(object.lg, DEFAULT_GRID_COLS.lg),
      };
    }
  }
  return { ...DEFAULT_GRID_COLS };
}
