import { createNode, type AstNode } from '../ast';
import { isEscaped } from '../common/text';
import {
  matchCloseTag,
  matchCommentOrDecl,
  matchOpenTag,
  matchProcessingInstruction,
} from '../html/html-match';
import { sanitizeHtml } from '../html/sanitize';
import { InlineParser, type InlineParseContext, type ParseResult, type RenderContext } from '../parser';

/** Raw HTML inside a paragraph: tags, comments, declarations, processing instructions, CDATA. */
export class HtmlInlineParser extends InlineParser {
  constructor() {
    super('html_inline', true);
  }

  override openingChars(): string {
    return '<';
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '<';
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (text[index] !== '<' || isEscaped(text, index)) return null;
    const next = text[index + 1];
    const cache = ctx.getTextCache(text);
    let end = -1;
    if (next === '!') end = matchCommentOrDecl(text, index, cache);
    else if (next === '?') end = matchProcessingInstruction(text, index, cache);
    else if (next === '/') end = matchCloseTag(text, index);
    else if (next !== undefined && /[A-Za-z]/.test(next)) end = matchOpenTag(text, index, false, cache);
    if (end < 0) return null;
    const value = text.slice(index, end);
    return { node: createNode('html_inline', end - index, value), nextIndex: end };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    return sanitizeHtml(node.value ?? '', ctx.documentScope);
  }
}
