import { DOUBLE_FENCE_CLOSER, DOUBLE_FENCE_OPENER, FENCE_CLOSER, FENCE_OPENER } from './fence-lines';

/** A fenced block's header text, its body lines and the line after its closer. */
export interface FenceScan {
  attrs: string;
  innerLines: string[];
  nextIndex: number;
}

/** The body of a three-colon block from start to its closer, counting nested openers; unclosed runs to the end. */
export function scanContainerBody(
  lines: readonly string[],
  start: number,
): { innerLines: string[]; nextIndex: number; closed: boolean } {
  let depth = 0;
  for (let i = start; i < lines.length; i++) {
    const line = lines[i];
    if (FENCE_CLOSER.test(line)) {
      if (depth === 0) return { innerLines: lines.slice(start, i), nextIndex: i + 1, closed: true };
      depth--;
    } else if (FENCE_OPENER.test(line)) {
      depth++;
    }
  }
  return { innerLines: lines.slice(start), nextIndex: lines.length, closed: false };
}

/** A named three-colon block at index whose opener matches the pattern; its capture is the header. */
export function scanColonBlock(lines: readonly string[], index: number, opener: RegExp): FenceScan | null {
  const match = opener.exec(lines[index] ?? '');
  if (!match) return null;
  const body = scanContainerBody(lines, index + 1);
  return { attrs: match[1] ?? '', innerLines: body.innerLines, nextIndex: body.nextIndex };
}

/** A four-colon block at index: three-colon blocks inside it nest, unclosed runs to the end. */
export function scanDoubleColonBlock(
  lines: readonly string[],
  index: number,
  opener: RegExp,
): FenceScan | null {
  const match = opener.exec(lines[index] ?? '');
  if (!match) return null;
  const attrs = match[1] ?? '';
  let depth = 0;
  for (let i = index + 1; i < lines.length; i++) {
    const line = lines[i];
    if (DOUBLE_FENCE_CLOSER.test(line)) {
      if (depth === 0) return { attrs, innerLines: lines.slice(index + 1, i), nextIndex: i + 1 };
      depth--;
    } else if (FENCE_CLOSER.test(line)) {
      if (depth > 0) depth--;
    } else if (DOUBLE_FENCE_OPENER.test(line) || FENCE_OPENER.test(line)) {
      depth++;
    }
  }
  return { attrs, innerLines: lines.slice(index + 1), nextIndex: lines.length };
}
