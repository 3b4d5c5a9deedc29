/**
 * Nesting caps. No real document comes near them; they keep hostile input (thousands of ">"
 * or "[") from overflowing the stack. Past a cap the remaining markup stays text.
 */
/** Deepest nested block parse (quotes, list items, containers). */
export const MAX_BLOCK_NESTING = 100;
/** Deepest nested inline parse (emphasis, links, strikethrough content). */
export const MAX_INLINE_NESTING = 100;
