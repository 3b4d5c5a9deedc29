import { createNode, type AstNode } from '../ast';
import { BlockParser, type BlockParseContext, type ParseResult, type RenderContext } from '../parser';
import { leadingSpaceCount } from '../columns';
import { isBlankLine } from '../common/text';
import { HEADING_SYNTAX_KEY, renderHeading } from './heading';

/** 1 for a run of "=", 2 for a run of "-", -1 for any other line. */
export function setextUnderlineLevel(line: string): number {
  let i = leadingSpaceCount(line);
  const ch = line[i];
  if (ch !== '=' && ch !== '-') return -1;
  while (line[i] === ch) i++;
  while (line[i] === ' ' || line[i] === '\t') i++;
  if (i < line.length) return -1;
  return ch === '=' ? 1 : 2;
}

const NONE = -1;
const UNKNOWN = -2;

/** Headings underlined with "=" or "-", found by looking ahead over any number of lines. */
export class SetextHeadingParser extends BlockParser {
  // Per line list: the line that ends the look-ahead from each index (a blank line or an
  // underline), so a long paragraph does not repeat the scan at every line. Line lists are
  // never changed once handed to a parse.
  private readonly stops = new WeakMap<readonly string[], Int32Array>();

  constructor() {
    super('setext_heading', true, HEADING_SYNTAX_KEY);
  }

  override canOpenAt(lines: readonly string[], index: number, ctx: BlockParseContext): boolean {
    if (isBlankLine(lines[index]) || ctx.inContainer()) return false;
    const stop = this.lookAhead(lines, index);
    return stop !== NONE && !isBlankLine(lines[stop]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    if (!this.canOpenAt(lines, index, ctx)) return null;
    const underline = this.lookAhead(lines, index);
    const text = lines
      .slice(index, underline)
      .map((line) => line.slice(leadingSpaceCount(line)))
      .join('\n')
      .replace(/^[ \t]+|[ \t]+$/g, '');
    const node = createNode('setext_heading', underline - index + 1, text, ctx.parseInline(text), {
      level: setextUnderlineLevel(lines[underline]),
      slug: '',
    });
    return { node, nextIndex: underline + 1 };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    return renderHeading(node, ctx, this.options.slug === true, this.sourceLineAttrs(node));
  }

  // The first line after index that is blank or an underline, or NONE at the end of the lines.
  // A plain text line after index has the same answer, so the scan fills those in too.
  private lookAhead(lines: readonly string[], index: number): number {
    let memo = this.stops.get(lines);
    if (!memo || memo.length !== lines.length) {
      memo = new Int32Array(lines.length).fill(UNKNOWN);
      this.stops.set(lines, memo);
    }
    if (memo[index] !== UNKNOWN) return memo[index];
    let stop = NONE;
    let j = index + 1;
    for (; j < lines.length; j++) {
      if (isBlankLine(lines[j]) || setextUnderlineLevel(lines[j]) > 0) {
        stop = j;
        break;
      }
      if (memo[j] !== UNKNOWN) {
        stop = memo[j];
        break;
      }
    }
    memo[index] = stop;
    for (let k = index + 1; k < j; k++) memo[k] = stop;
    return stop;
  }
}
