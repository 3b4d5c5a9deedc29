import { createNode, type AstNode } from '../ast';
import { BlockParser, type BlockParseContext, type ParseResult, type RenderContext } from '../parser';
import { TAB_STOP, expandLeadingTabs } from '../columns';
import { isLazyContinuation, withContainer } from '../lazy';
import { isBlankLine, trimBlankLines, trimWhitespace } from '../common/text';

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

// What trimBlankLines takes off either end of the inner lines.
const isTrimmedAway = (line: string): boolean => trimWhitespace(line) === '';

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
      // The inner lines from the first non-blank one, which the lazy test parses: one list
      // that only grows, so that each trial can build on the one before.
      const trialLines: string[] = [];
      const add = (line: string): void => {
        inner.push(line);
        if (trialLines.length > 0 || !isTrimmedAway(line)) trialLines.push(line);
      };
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
              add('');
              i++;
              continue;
            }
            i++;
            break;
          }
          add(content);
          i++;
          continue;
        }
        // Blank inner lines at the end are trimmed from a copy (a ">" line before this one).
        const endsBlank = trialLines.length > 0 && isTrimmedAway(trialLines[trialLines.length - 1]);
        const content = endsBlank ? trimBlankLines(trialLines) : trialLines;
        if (isLazyContinuation(ctx, content, line, ctx.parseBlocks)) {
          add(line);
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
