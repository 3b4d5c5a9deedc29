import { createNode, type AstNode } from '../ast';
import { InlineParser, type InlineParseContext, type ParseResult, type RenderContext } from '../parser';

const MARKER = '==';

/** "==text==": highlighted plain text. */
export class HighlightParser extends InlineParser {
  constructor() {
    super('highlight', true);
  }

  override openingChars(): string {
    return MARKER[0];
  }

  override canOpenAt(text: string, index: number): boolean {
    return text.startsWith(MARKER, index);
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (!text.startsWith(MARKER, index)) return null;
    const close = text.indexOf(MARKER, index + MARKER.length);
    if (close <= index + MARKER.length) return null;
    // It holds plain text only: any construct that could open inside ends the attempt.
    for (let i = index + MARKER.length; i < close; i++) if (ctx.canStrongBreak(text, i, true)) return null;
    const children = ctx.parseInline(text.slice(index + MARKER.length, close));
    return {
      node: createNode('highlight', close + MARKER.length - index, undefined, children),
      nextIndex: close + 2,
    };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    return `<mark class="dreva-mark">${ctx.renderInline(node.children)}</mark>`;
  }
}
