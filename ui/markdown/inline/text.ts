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
    let value = '';
    let i = index;
    while (i < text.length) {
      if (i > index && ctx.canOpenInlineAt(text, i)) break;
      const escape = readBackslashEscape(text, i);
      if (escape) {
        value += escape.value;
        i = escape.nextIndex;
      } else {
        value += text[i];
        i++;
      }
    }
    return { node: createNode('text', i - index, value), nextIndex: i };
  }

  override render(node: AstNode): string {
    return escapeHtml(node.value ?? '');
  }
}
