import type { AstNode } from '../ast';
import { InlineParser, type RenderContext } from '../parser';

/** Renders the strong nodes that the emphasis parser makes; never opens itself. */
export class StrongParser extends InlineParser {
  constructor() {
    super('strong', false);
  }

  override openingChars(): string {
    return '';
  }

  override render(node: AstNode, ctx: RenderContext): string {
    return `<strong>${ctx.renderInline(node.children)}</strong>`;
  }
}
