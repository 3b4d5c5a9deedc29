import { createNode, type AstNode } from '../ast';
import { BlockParser, type BlockParseContext, type ParseResult, type RenderContext } from '../parser';
import { leadingSpaceCount } from '../columns';
import { isEscaped, trimWhitespace } from '../common/text';
import { HEADING_SYNTAX_KEY, renderHeading } from './heading';

const MAX_LEVEL = 6;

/** The level and text of an ATX heading line, or null. */
export function parseAtxLine(line: string): { level: number; text: string } | null {
  let i = leadingSpaceCount(line);
  if (line[i] !== '#') return null;
  const start = i;
  while (line[i] === '#' && i - start <= MAX_LEVEL) i++;
  const level = i - start;
  if (level > MAX_LEVEL) return null;
  if (i < line.length && line[i] !== ' ' && line[i] !== '\t') return null;
  let rest = line.slice(i);
  let end = rest.length;
  while (end > 0 && (rest[end - 1] === ' ' || rest[end - 1] === '\t')) end--;
  rest = rest.slice(0, end);
  let cut = rest.length;
  while (cut > 0 && rest[cut - 1] === '#' && !isEscaped(rest, cut - 1)) cut--;
  if (cut < rest.length && cut > 0 && (rest[cut - 1] === ' ' || rest[cut - 1] === '\t')) {
    return { level, text: trimWhitespace(rest.slice(0, cut - 1)) };
  }
  return { level, text: trimWhitespace(rest) };
}

/** Headings written with one to six "#". */
export class AtxHeadingParser extends BlockParser {
  constructor() {
    super('atx_heading', true, HEADING_SYNTAX_KEY);
  }

  override openingChars(): string {
    return '#';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return parseAtxLine(lines[index]) !== null;
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const heading = parseAtxLine(lines[index]);
    if (!heading) return null;
    // The slug is handed out over the finished tree, in document order.
    const node = createNode('atx_heading', 1, heading.text, ctx.parseInline(heading.text), {
      level: heading.level,
      slug: '',
    });
    return { node, nextIndex: index + 1 };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    return renderHeading(node, ctx, this.options.slug === true, this.sourceLineAttrs(node));
  }
}
