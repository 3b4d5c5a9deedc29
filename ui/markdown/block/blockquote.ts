import { createNode, type AstNode } from '../ast';
import { BlockParser, type BlockParseContext, type ParseResult, type RenderContext } from '../parser';
import { TAB_STOP, expandLeadingTabs } from '../columns';
import { isLazyContinuation, withContainer } from '../lazy';
import { isBlankLine, trimBlankLines } from '../common/text';

const QUOTE_LINE = /^ {0,3}>/;

/** Up to three spaces and ">". */
export function isQuoteLine(line: string): boolean {
  return QUOTE_LINE.test(line);
}

/** The content of a block-quote line: the marker and one column of blank after it removed. */
export function stripQuoteMarker(line: string): string {
  let i = 0;
  while (i < 3 && line[i] === ' ') i++;
  if (line[i] !== '>') return line;
  i++;
  const column = i;
  if (line[i] === ' ') {
    i++;
  } else if (line[i] === '\t') {
    const w = TAB_STOP - (column % TAB_STOP);
    if (w > 1) return ' '.repeat(w - 1) + expandLeadingTabs(line.slice(i + 1));
    i++;
  }
  return expandLeadingTabs(line.slice(i));
}

/** Block quotes; the blank line that ends one belongs to it. */
export class BlockquoteParser extends BlockParser {
  constructor() {
    super('blockquote', true);
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return isQuoteLine(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    if (!isQuoteLine(lines[index])) return null;
    return withContainer(ctx, () => {
      const inner: string[] = [];
      let i = index;
      while (i < lines.length) {
        const line = lines[i];
        if (isBlankLine(line)) {
          i++;
          break;
        }
        if (isQuoteLine(line)) {
          const content = stripQuoteMarker(line);
          if (isBlankLine(content)) {
            if (i + 1 < lines.length && isQuoteLine(lines[i + 1])) {
              inner.push('');
              i++;
              continue;
            }
            i++;
            break;
          }
          inner.push(content);
          i++;
          continue;
        }
        if (isLazyContinuation(ctx, trimBlankLines(inner), line, ctx.parseBlocks)) {
          inner.push(line);
          i++;
          continue;
        }
        break;
      }
      const node = createNode('blockquote', i - index, undefined, ctx.parseBlocks(inner));
      return { node, nextIndex: i };
    });
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const inner = ctx.renderBlock(node.children);
    const open = `<blockquote${this.sourceLineAttrs(node)}>`;
    return inner === '' ? `${open}\n</blockquote>` : `${open}\n${inner}\n</blockquote>`;
  }
}
