import { createNode, type AstNode } from '../../markdown/ast';
import { trimWhitespace } from '../../markdown/common/text';
import { BlockParser, type ParseResult, type RenderContext } from '../../markdown/parser';
import type { ApiHost } from '../common/image-services';
import { buildMathImageSrc, type MathImageOptions } from './math-image-src';
import { mathColor, renderMathPlaceholder } from './math-placeholder';

const OPENER = /^( {0,3})\$\$(?!\$)\s*(.*)$/;
const ONE_LINE = /^(.*?)\s*\$\$\s*$/;
const CLOSING_TAIL = /^(.*?)\s*\$\$\s*$/;
const UNKNOWN = -2;

/** Display math between "$$" lines, rendered as a placeholder image for the hydration. */
export class MathBlockParser extends BlockParser {
  // Line lists are never changed once handed to a parse (a grown one gets a new table).
  private readonly closers = new WeakMap<readonly string[], Int32Array>();

  constructor() {
    super('math_block');
  }

  override openingChars(): string {
    return '$';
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
    const closer = this.closingLine(lines, index + 1);
    // unclosed: the opener line falls to the next parsers
    if (closer < 0) return null;
    const content: string[] = [];
    if (trimWhitespace(rest) !== '') content.push(rest);
    for (let i = index + 1; i < closer; i++) content.push(lines[i]);
    const tail = CLOSING_TAIL.exec(lines[closer]) as RegExpExecArray;
    if (tail[1] !== '') content.push(tail[1]);
    return this.closed(content, index, closer);
  }

  // The first line from index on that ends with "$$", or -1. Remembered per line list, so
  // that lines of unclosed openers do not each scan to the end.
  private closingLine(lines: readonly string[], index: number): number {
    let memo = this.closers.get(lines);
    if (!memo || memo.length !== lines.length + 1) {
      memo = new Int32Array(lines.length + 1).fill(UNKNOWN);
      memo[lines.length] = -1;
      this.closers.set(lines, memo);
    }
    let j = index;
    while (memo[j] === UNKNOWN && !CLOSING_TAIL.test(lines[j])) j++;
    const found = memo[j] === UNKNOWN ? j : memo[j];
    for (let k = index; k <= j; k++) memo[k] = found;
    return found;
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
