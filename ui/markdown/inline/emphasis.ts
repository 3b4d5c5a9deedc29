import type { AstNode } from '../ast';
import { InlineParser, type InlineParseContext, type ParseResult, type RenderContext } from '../parser';
import { emphasisCanOpenAt, parseEmphasisAt } from '../emphasis';

/** Emphasis and strong emphasis with "*" and "_", matched once per text. */
export class EmphasisParser extends InlineParser {
  constructor() {
    super('emphasis', false);
  }

  override openingChars(): string {
    return '*_';
  }

  override canOpenAt(text: string, index: number, ctx: InlineParseContext): boolean {
    return emphasisCanOpenAt(text, index, ctx);
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    return parseEmphasisAt(text, index, ctx);
  }

  override render(node: AstNode, ctx: RenderContext): string {
    return `<em>${ctx.renderInline(node.children)}</em>`;
  }
}
