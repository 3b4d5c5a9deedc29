/** How a collapsible code block is folded. */
export interface CollapsePlan {
  enabled: boolean;
  hasMore: boolean;
  visibleCount: number;
  markerLine?: number;
  maxLines: number;
}

/** Lines shown while a block is collapsed when its info string names no number. */
export const DEFAULT_COLLAPSED_LINES = 10;

const FOLD_MARKER = /^\s*\.\.\.(?:\s|$)/;

/** Whether a line is the fold marker (three dots, then white space or the line end). */
export function isFoldMarkerLine(line: string): boolean {
  // Most lines hold no three dots: the test skips the pattern for them.
  return line.includes('...') && FOLD_MARKER.test(line);
}

/** Where a code block folds: at its fold-marker line, else after maxLines lines. */
export function planCodeCollapse(
  code: string,
  { enabled, maxLines = DEFAULT_COLLAPSED_LINES }: { enabled: boolean; maxLines?: number },
): CollapsePlan {
  if (!enabled) return { enabled: false, hasMore: false, visibleCount: lineCount(code), maxLines };
  const lines = code.split('\n');
  const marker = lines.findIndex(isFoldMarkerLine);
  if (marker >= 0)
    return {
      enabled: true,
      hasMore: marker + 1 < lines.length,
      visibleCount: marker,
      markerLine: marker + 1,
      maxLines,
    };
  const hasMore = lines.length > maxLines;
  return { enabled: true, hasMore, visibleCount: hasMore ? maxLines : lines.length, maxLines };
}

// Counted, not split: a block that does not fold needs no list of its lines.
function lineCount(code: string): number {
  let count = 1;
  for (let at = code.indexOf('\n'); at >= 0; at = code.indexOf('\n', at + 1)) count++;
  return count;
}
