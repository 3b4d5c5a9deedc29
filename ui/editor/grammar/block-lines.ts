import type { BlockContext, Element, Line } from '@lezer/markdown';

// Helpers shared by the two fenced-by-marker block parsers (math and comment blocks).

/** Lezer keeps the number of containers a line continues on the line; it is not in its typings. */
function lineDepth(line: Line): number {
  return (line as Line & { depth: number }).depth;
}

/**
 * Consumes the lines after the opening one until `closer` matches a line's text, marking the
 * closer's marker with `markName`. Returns the end of the block: the start of the line after the
 * closing line, or the document end when no line closes it. Stops early where an enclosing
 * container ends, as fenced code does.
 */
export function consumeUntilCloser(
  cx: BlockContext,
  line: Line,
  closer: RegExp,
  markName: string,
  marks: Element[],
): number {
  const depth = cx.depth;
  while (cx.nextLine()) {
    if (lineDepth(line) < depth) return cx.lineStart;
    const m = closer.exec(line.text);
    if (m) {
      const at = cx.lineStart + m.index + m[0].length - m[1].length;
      marks.push(cx.elt(markName, at, at + m[1].length));
      cx.nextLine();
      return cx.lineStart;
    }
  }
  return cx.lineStart;
}
