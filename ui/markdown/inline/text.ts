import { createNode, type AstNode } from '../ast';
import { InlineParser, type InlineParseContext, type ParseResult } from '../parser';
import { escapeHtml, readBackslashEscape } from '../common/text';

/** Plain text with backslash escapes resolved; the fallback where no other parser opens. */
export class TextParser extends InlineParser {
  constructor() {
    super('text', false);
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (index >= text.length) return null;
    // Pieces are sliced, not built a character at a time: long runs made that the main garbage.
    let value = '';
    let pieceStart = index;
    let i = index;
    while (i < text.length) {
      if (i > index && ctx.canOpenInlineAt(text, i)) break;
      if (text[i] === '\\') {
        const escape = readBackslashEscape(text, i);
        if (escape) {
          value += text.slice(pieceStart, i) + escape.value;
          i = escape.nextIndex;
          pieceStart = i;
          continue;
        }
      }
      i++;
    }
    value += text.slice(pieceStart, i);
    return { node: createNode('text', i - index, value), nextIndex: i };
  }

  override render(node: AstNode): string {
    return escapeHtml(node.value ?? '');
  }
}
