import type { MarkdownConfig } from '@lezer/markdown';
import { consumeUntilCloser } from './block-lines';
import { markdownExtTags } from './tags';

// The whole line text counts, container markers included: a "$$" after ">" opens nothing.
const MATH_FENCE = /^\s*(\$\$)/;

/** Grammar extension for "$$" math blocks; they cannot interrupt a paragraph. */
export const mathBlockSyntaxExtension: MarkdownConfig = {
  defineNodes: [
    { name: 'DrevaMathBlock', block: true, style: markdownExtTags.mathBlock },
    { name: 'DrevaMathBlockMark', style: markdownExtTags.mathBlock },
  ],
  parseBlock: [
    {
      name: 'DrevaMathBlock',
      before: 'FencedCode',
      parse(cx, line) {
        const m = MATH_FENCE.exec(line.text);
        if (!m) return false;
        const from = cx.lineStart + m[0].length - 2;
        const marks = [cx.elt('DrevaMathBlockMark', from, from + 2)];
        const to = consumeUntilCloser(cx, line, MATH_FENCE, 'DrevaMathBlockMark', marks);
        cx.addElement(cx.elt('DrevaMathBlock', from, to, marks));
        return true;
      },
    },
  ],
};
