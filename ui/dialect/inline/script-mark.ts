import { createNode, type AstNode } from '../../markdown/ast';
import { isEscaped } from '../../markdown/common/text';
import {
  InlineParser,
  type InlineParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { findClosingMarker } from './delimited-scan';

/** Sub- and superscript: one marker character on each side, rendered as the element of the same name. */
export class ScriptMarkParser extends InlineParser {
  constructor(
    type: 'sub' | 'sup',
    private readonly marker: string,
  ) {
    super(type);
  }

  override openingChars(): string {
    return this.marker;
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === this.marker;
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (text[index] !== this.marker || isEscaped(text, index)) return null;
    const close = findClosingMarker(text, index + 1, this.marker, ctx);
    if (close <= index + 1) return null;
    const content = text.slice(index + 1, close);
    return {
      node: createNode(this.type, content.length + 2, undefined, ctx.parseInline(content)),
      nextIndex: close + 1,
    };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    return `<${this.type}>${ctx.renderInline(node.children)}</${this.type}>`;
  }
}
