import type { Input } from '@lezer/common';
import type { BlockParser } from '@lezer/markdown';

const FENCE = '---';
const SCAN_CHUNK = 1 << 16;

// Lezer offers no look-ahead beyond one line, and front matter must decline (consuming nothing)
// when no closing line exists, so the closing line is searched in the parser's input directly.
function inputOf(cx: unknown): Input {
  return (cx as { input: Input }).input;
}

/** Start of the first line after `from` that begins with "---", or -1. */
function findClosingLine(input: Input, from: number): number {
  const needle = '\n' + FENCE;
  for (let pos = from; pos < input.length;) {
    const end = Math.min(input.length, pos + SCAN_CHUNK);
    const i = input.read(pos, end).indexOf(needle);
    if (i >= 0) return pos + i + 1;
    if (end >= input.length) return -1;
    pos = end - needle.length + 1;
  }
  return -1;
}

/** Block parser for front matter: "---" on the document's first line up to the next line starting "---". */
export const frontmatterParser: BlockParser = {
  name: 'Frontmatter',
  before: 'HorizontalRule',
  parse(cx, line) {
    if (cx.lineStart !== 0 || !line.text.startsWith(FENCE)) return false;
    const closeStart = findClosingLine(inputOf(cx), line.text.length);
    if (closeStart < 0) return false;
    while (cx.lineStart < closeStart && cx.nextLine()) {
      // Skip the body; it is one inner node.
    }
    const closeEnd = cx.lineStart + line.text.length;
    const children = [
      cx.elt('DrevaFrontmatterMark', 0, FENCE.length),
      cx.elt('Frontmatter', FENCE.length, closeStart),
      cx.elt('DrevaFrontmatterMark', closeStart, closeEnd),
    ];
    cx.nextLine();
    cx.addElement(cx.elt('Frontmatter', 0, closeEnd, children));
    return true;
  },
};
