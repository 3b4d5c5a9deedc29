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
  return FOLD_MARKER.test(line);
}

/** Where a code block folds: at its fold-marker line, else after maxLines lines. */
export function planCodeCollapse(
  code: string,
  { enabled, maxLines = DEFAULT_COLLAPSED_LINES }: { enabled: boolean; maxLines?: number },
): CollapsePlan {
  const lines = code.split('\n');
  if (!enabled) return { enabled: false, hasMore: false, visibleCount: lines.length, maxLines };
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
