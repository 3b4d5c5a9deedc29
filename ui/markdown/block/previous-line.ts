import type { BlockParseContext } from '../parser';

/**
 * Whether the line before index begins a strong-breaking block, read as the whole document has
 * it: at the start of an incremental slice that is the document line before the slice.
 */
export function lineBeforeStrongBreaks(
  ctx: BlockParseContext,
  lines: readonly string[],
  index: number,
): boolean {
  if (index > 0) return ctx.canStrongBreak(lines, index - 1);
  const previous = ctx.previousLine(lines, index);
  return previous !== undefined && ctx.canStrongBreak([previous, ...lines], 0);
}
