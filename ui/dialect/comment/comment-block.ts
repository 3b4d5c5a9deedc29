import { createNode } from '../../markdown/ast';
import { BlockParser, type ParseResult } from '../../markdown/parser';

/** Opener of a block comment: "%%%" (not four) and the rest of the line. */
export const COMMENT_OPENER = /^( {0,3})%%%(?!%)\s*(.*)$/;
/** A line that ends a comment with "%%%"; the text before it belongs to the comment. */
export const COMMENT_CLOSER = /^(.*?)\s*%%%\s*$/;

/** A "%%%" block comment: kept in the tree, never rendered. */
export class CommentBlockParser extends BlockParser {
  constructor() {
    super('comment_block');
  }

  override openingChars(): string {
    return '%';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return COMMENT_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number): ParseResult | null {
    const opener = COMMENT_OPENER.exec(lines[index]);
    if (!opener) return null;
    const rest = opener[2];
    const oneLine = rest.includes('%%%') ? COMMENT_CLOSER.exec(rest) : null;
    if (oneLine) return { node: createNode('comment_block', 1, oneLine[1]), nextIndex: index + 1 };
    const text: string[] = rest.trim() === '' ? [] : [rest];
    let next = index + 1;
    while (next < lines.length) {
      const closer = COMMENT_CLOSER.exec(lines[next]);
      next++;
      if (closer) {
        if (closer[1].trim() !== '') text.push(closer[1]);
        break;
      }
      text.push(lines[next - 1]);
    }
    return { node: createNode('comment_block', next - index, text.join('\n')), nextIndex: next };
  }
}
