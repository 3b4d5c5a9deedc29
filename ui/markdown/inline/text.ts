import { createNode, type AstNode } from '../ast';
import { InlineParser, type InlineParseContext, type InlineShape, type ParseResult } from '../parser';
import { escapeHtml, readBackslashEscape } from '../common/text';

/** Plain text with backslash escapes resolved; the fallback where no other parser opens. */
export class TextParser extends InlineParser {
  constructor() {
    super('text', false);
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    const node = this.parseNode(text, index, ctx);
    return node ? { node, nextIndex: index + node.length } : null;
  }

  /** The text node at index, which spans what it consumes; null at the end of the text. */
  parseNode(text: string, index: number, ctx: InlineParseContext): AstNode | null {
    if (index >= text.length) return null;
    // Pieces are sliced, not built a character at a time: long runs made that the main garbage.
    let value = '';
    let pieceStart = index;
    let i = index;
    // The run ends where some other parser opens; only the candidates need asking.
    while (i < text.length) {
      const escape = text[i] === '\\' ? readBackslashEscape(text, i) : null;
      if (escape) {
        value += text.slice(pieceStart, i) + escape.value;
        i = escape.nextIndex;
        pieceStart = i;
      } else i++;
      i = ctx.nextTextStop(text, i);
      // A backslash stops the run for its escape, unless a parser opens there.
      if (i < text.length && (text[i] !== '\\' || ctx.canOpenInlineAt(text, i))) break;
    }
    value += text.slice(pieceStart, i);
    return createNode('text', i - index, value);
  }

  // Characters alone; no reach here: where a text run's parse read, the engine tells from the
  // parsers that could open inside it.
  override shape(node: AstNode): InlineShape | null {
    return node.value ? 'text' : null;
  }

  override render(node: AstNode): string {
    return escapeHtml(node.value ?? '');
  }
}
