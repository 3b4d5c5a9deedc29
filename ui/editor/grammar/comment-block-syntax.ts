import type { MarkdownConfig } from '@lezer/markdown';
import { consumeUntilCloser } from './block-lines';
import { markdownExtTags } from './tags';

// Exactly three "%" open a block; the closing line may carry more.
const COMMENT_OPEN = /^ {0,3}(%%%)(?!%)/;
const COMMENT_CLOSE = /^\s*(%%%)/;

/** Grammar extension for "%%%" comment blocks; they end a paragraph they follow. */
export const commentBlockSyntaxExtension: MarkdownConfig = {
  defineNodes: [
    { name: 'DrevaCommentBlock', block: true, style: markdownExtTags.commentBlock },
    { name: 'DrevaCommentBlockMark', style: markdownExtTags.commentBlock },
  ],
  parseBlock: [
    {
      name: 'DrevaCommentBlock',
      before: 'FencedCode',
      parse(cx, line) {
        const m = COMMENT_OPEN.exec(line.text);
        if (!m) return false;
        const from = cx.lineStart + m[0].length - 3;
        const marks = [cx.elt('DrevaCommentBlockMark', from, from + 3)];
        const to = consumeUntilCloser(cx, line, COMMENT_CLOSE, 'DrevaCommentBlockMark', marks);
        cx.addElement(cx.elt('DrevaCommentBlock', from, to, marks));
        return true;
      },
      endLeaf: (_cx, line) => COMMENT_OPEN.test(line.text),
    },
  ],
};
