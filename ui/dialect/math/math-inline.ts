import { createNode, type AstNode } from '../../markdown/ast';
import { isEscaped, trimWhitespace } from '../../markdown/common/text';
import { InlineParser, type InlineShape, type ParseResult, type RenderContext } from '../../markdown/parser';
import { buildMathImageSrc } from './math-image-src';
import { MathBlockParser } from './math-block';
import { mathColor, renderMathPlaceholder } from './math-placeholder';

/** Inline math between single dollars; its address follows the math block parser's options. */
export class MathInlineParser extends InlineParser {
  /** blockParser gives the math block parser of the same registry, looked up when rendering. */
  constructor(private readonly blockParser: () => unknown = () => undefined) {
    super('math_inline');
  }

  override openingChars(): string {
    return '$';
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '$' && !isEscaped(text, index);
  }

  override parse(text: string, index: number): ParseResult | null {
    if (!this.canOpenAt(text, index)) return null;
    for (let i = index + 1; i < text.length; i++) {
      const ch = text[i];
      if (ch === '\\') {
        i++;
      } else if (ch === '$') {
        if (text[i + 1] === '$') return null;
        const content = text.slice(index + 1, i);
        if (trimWhitespace(content) === '') return null;
        return { node: createNode('math_inline', content.length + 2, content), nextIndex: i + 1 };
      }
    }
    return null;
  }

  // The parse reads up to the closing dollar and the character after it (a "$$" is no close).
  override reach(text: string, index: number): number {
    if (!this.canOpenAt(text, index)) return index + 1;
    for (let i = index + 1; i < text.length; i++) {
      if (text[i] === '\\') i++;
      else if (text[i] === '$') return i + 2;
    }
    return text.length + 1;
  }

  override shape(node: AstNode): InlineShape | null {
    return trimWhitespace(node.value ?? '') === '' ? null : 'element';
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const tex = trimWhitespace(node.value ?? '');
    if (tex === '') return '';
    const options = { inline: true, color: mathColor(ctx.isDark) };
    const block = this.blockParser();
    const src =
      block instanceof MathBlockParser
        ? block.buildMathImageSrc(tex, options)
        : buildMathImageSrc(tex, options);
    return `<span class="dreva-math dreva-math-inline" data-type="mathInline">${renderMathPlaceholder(tex, true, src)}</span>`;
  }
}
