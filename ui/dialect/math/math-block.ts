import { createNode, type AstNode } from '../../markdown/ast';
import { trimWhitespace } from '../../markdown/common/text';
import { BlockParser, type ParseResult, type RenderContext } from '../../markdown/parser';
import type { ApiHost } from '../common/image-services';
import { buildMathImageSrc, type MathImageOptions } from './math-image-src';
import { mathColor, renderMathPlaceholder } from './math-placeholder';

const OPENER = /^( {0,3})\$\$(?!\$)\s*(.*)$/;
const ONE_LINE = /^(.*?)\s*\$\$\s*$/;
const CLOSER = /^\s*\$\$\s*$/;
const CLOSING_TAIL = /^(.*?)\s*\$\$\s*$/;

/** Display math between "$$" lines, rendered as a placeholder image for the hydration. */
export class MathBlockParser extends BlockParser {
  constructor() {
    super('math_block');
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number): ParseResult | null {
    const open = OPENER.exec(lines[index]);
    if (!open) return null;
    const rest = open[2];
    if (rest.includes('$$')) {
      const one = ONE_LINE.exec(rest);
      if (one) return { node: createNode('math_block', 1, one[1]), nextIndex: index + 1 };
    }
    const content: string[] = [];
    if (trimWhitespace(rest) !== '') content.push(rest);
    for (let i = index + 1; i < lines.length; i++) {
      const line = lines[i];
      if (CLOSER.test(line)) return this.closed(content, index, i);
      const tail = CLOSING_TAIL.exec(line);
      if (tail) {
        if (tail[1] !== '') content.push(tail[1]);
        return this.closed(content, index, i);
      }
      content.push(line);
    }
    // unclosed: the opener line falls to the next parsers
    return null;
  }

  /** The remote image address of TeX under this parser's apiHost option. */
  buildMathImageSrc(tex: string, options: MathImageOptions = {}): string {
    return buildMathImageSrc(tex, options, this.options.apiHost as ApiHost);
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const tex = trimWhitespace(node.value ?? '');
    if (tex === '') return '';
    const src = this.buildMathImageSrc(tex, { color: mathColor(ctx.isDark) });
    return (
      `<div class="dreva-math dreva-math-block" data-type="mathBlock"${this.sourceLineAttrs(node)}>` +
      `${renderMathPlaceholder(tex, false, src)}</div>`
    );
  }

  private closed(content: string[], from: number, closer: number): ParseResult {
    return { node: createNode('math_block', closer - from + 1, content.join('\n')), nextIndex: closer + 1 };
  }
}
