import { createNode, type AstNode } from '../ast';
import { BlockParser, type BlockParseContext, type ParseResult, type RenderContext } from '../parser';
import { TAB_STOP, expandLeadingTabs } from '../columns';
import { isBlankAtEnd, isLazyContinuation, trimmedTrialLines, withContainer } from '../lazy';
import { isBlankLine } from '../common/text';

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

/** How far a quote's lines are taken (a block quote's, an alert's). */
export interface QuoteScan {
  /** The inner lines so far. */
  inner: string[];
  /**
   * The inner lines from the first non-blank one, which the lazy test parses: one list that
   * only grows, so that each trial can build on the one before. The inner list itself when
   * the first inner line is not blank.
   */
  trialLines: string[];
  /** The next line to look at. */
  next: number;
}

/** A scan that has taken nothing yet and looks at line `next` first. */
export function startQuoteScan(next: number): QuoteScan {
  return { inner: [], trialLines: [], next };
}

/**
 * Takes quoted lines and lazy continuation lines into the scan; true when it ran off the end of
 * lines rather than stopping. `endsAt` may end the scan at an unquoted line before its lazy test.
 */
export function scanQuotedLines(
  lines: readonly string[],
  scan: QuoteScan,
  ctx: BlockParseContext,
  endsAt?: (line: string) => boolean,
): boolean {
  while (scan.next < lines.length) {
    const i = scan.next;
    const line = lines[i];
    if (isBlankLine(line)) {
      scan.next++;
      return false;
    }
    if (isQuoteLine(line)) {
      const content = stripQuoteMarker(line);
      if (isBlankLine(content)) {
        scan.next++;
        // A lone ">" joins two quoted runs; before anything else it ends the quote.
        if (i + 1 < lines.length && isQuoteLine(lines[i + 1])) {
          addQuotedLine(scan, '');
          continue;
        }
        return false;
      }
      addQuotedLine(scan, content);
      scan.next++;
      continue;
    }
    if (endsAt?.(line)) return false;
    if (!isLazyContinuation(ctx, trimmedTrialLines(scan.trialLines), line, ctx.parseBlocks)) return false;
    addQuotedLine(scan, line);
    scan.next++;
  }
  return true;
}

// Adds a line to a quote's inner lines and, from the first non-blank one on, to its trial lines.
// Both lists hold the same lines when the first is not blank: then they are one list, which
// halves the copying as a long quote's lists grow.
function addQuotedLine(scan: QuoteScan, line: string): void {
  const { inner } = scan;
  if (inner.length === 0 && !isBlankAtEnd(line)) scan.trialLines = inner;
  inner.push(line);
  const trial = scan.trialLines;
  if (trial !== inner && (trial.length > 0 || !isBlankAtEnd(line))) trial.push(line);
}

/** Block quotes; the blank line that ends one belongs to it. */
export class BlockquoteParser extends BlockParser {
  constructor() {
    super('blockquote', true);
  }

  override openingChars(): string {
    return '>';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return isQuoteLine(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    if (!isQuoteLine(lines[index])) return null;
    // In a trial, a scan that ran off the end of these lines was kept; with lines pushed onto
    // them since, it goes on from there. Exact: a step reads its line, the scan's own lists and,
    // at a lone ">", the next line (which ends the quote at the end of the lines), so a scan
    // from the first line takes the same steps up to the old end.
    const scan = ctx.takeTrialState<QuoteScan>(this, lines, index) ?? startQuoteScan(index);
    const { node, ranOff } = withContainer(ctx, () => {
      const ranOff = scanQuotedLines(lines, scan, ctx);
      return {
        node: createNode('blockquote', scan.next - index, undefined, ctx.parseBlocks(scan.inner)),
        ranOff,
      };
    });
    if (ranOff) ctx.keepTrialState(this, lines, index, () => scan);
    return { node, nextIndex: scan.next };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const inner = ctx.renderBlock(node.children);
    const open = `<blockquote${this.sourceLineAttrs(node)}>`;
    return inner === '' ? `${open}\n</blockquote>` : `${open}\n${inner}\n</blockquote>`;
  }
}
