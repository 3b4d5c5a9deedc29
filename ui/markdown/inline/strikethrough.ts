import { createNode, type AstNode } from '../ast';
import { InlineParser, type InlineParseContext, type ParseResult, type RenderContext } from '../parser';

/** Text between "~~" and the next "~~"; no flanking rules, no run-length matching. */
export class StrikethroughParser extends InlineParser {
  constructor() {
    super('strikethrough', true);
  }

  override openingChars(): string {
    return '~';
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '~' && text[index + 1] === '~';
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    let i = index + 2;
    while (i < text.length) {
      if (text[i] === '\\') {
        i += 2;
        continue;
      }
      if (text[i] === '~' && text[i + 1] === '~') break;
      i++;
    }
    if (i >= text.length || i === index + 2) return null;
    const children = ctx.parseInline(text.slice(index + 2, i));
    return { node: createNode('strikethrough', i + 2 - index, undefined, children), nextIndex: i + 2 };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    return `<del>${ctx.renderInline(node.children)}</del>`;
  }
}
