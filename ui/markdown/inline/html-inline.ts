import { createNode, type AstNode } from '../ast';
import { isEscaped } from '../common/text';
import {
  matchCloseTag,
  matchCommentOrDecl,
  matchOpenTag,
  matchProcessingInstruction,
} from '../html/html-match';
import { sanitizeHtml } from '../html/sanitize';
import { InlineParser, type ParseResult } from '../parser';

/** Raw HTML inside a paragraph: tags, comments, declarations, processing instructions, CDATA. */
export class HtmlInlineParser extends InlineParser {
  constructor() {
    super('html_inline', true);
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '<';
  }

  override parse(text: string, index: number): ParseResult | null {
    if (text[index] !== '<' || isEscaped(text, index)) return null;
    const next = text[index + 1];
    let end = -1;
    if (next === '!') end = matchCommentOrDecl(text, index);
    else if (next === '?') end = matchProcessingInstruction(text, index);
    else if (next === '/') end = matchCloseTag(text, index);
    else if (next !== undefined && /[A-Za-z]/.test(next)) end = matchOpenTag(text, index);
    if (end < 0) return null;
    const value = text.slice(index, end);
    return { node: createNode('html_inline', end - index, value), nextIndex: end };
  }

  override render(node: AstNode): string {
    return sanitizeHtml(node.value ?? '');
  }
}
