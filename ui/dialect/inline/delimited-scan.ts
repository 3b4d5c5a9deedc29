import type { InlineParseContext } from '../../markdown/parser';

/**
 * The index of the closing marker of a plain-text mark whose content starts at start, or -1.
 * The scan fails as soon as a strong-breaking construct could open inside, so these marks never
 * swallow links, code, math or each other; there is no escape inside.
 */
export function findClosingMarker(
  text: string,
  start: number,
  marker: string,
  ctx: InlineParseContext,
): number {
  const last = text.length - marker.length;
  for (let i = start; i <= last; i++) {
    if (text.startsWith(marker, i)) return i;
    if (ctx.canStrongBreak(text, i, true)) return -1;
  }
  return -1;
}
