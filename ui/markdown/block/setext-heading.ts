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
// A stored value v <= NO_STOP_BEFORE means: no stop from there up to line NO_STOP_BEFORE - v,
// where the lines ended when it was found; a list that has grown since resumes the scan there.
const NO_STOP_BEFORE = -3;

/** The look-ahead answers for one line list; capacity grows with the list. */
interface Stops {
  memo: Int32Array | number[];
  length: number;
}

// Line lists up to this long are scanned without a memo.
const DIRECT_SCAN_LINES = 16;

// A line that ends the look-ahead: a blank line or an underline.
function isStop(line: string): boolean {
  return isBlankLine(line) || setextUnderlineLevel(line) > 0;
}

// Nested line lists (items, quotes) get plain lists: a typed array's buffer lives outside the
// heap and the collector tracks each one, which showed with thousands of them. A long list,
// such as the document's, gets a typed one, which is filled in one step.
const TYPED_MEMO_LINES = 1024;

function unknownStops(n: number): Int32Array | number[] {
  if (n >= TYPED_MEMO_LINES) return new Int32Array(n).fill(UNKNOWN);
  const memo: number[] = [];
  for (let k = 0; k < n; k++) memo.push(UNKNOWN);
  return memo;
}

/** Headings underlined with "=" or "-", found by looking ahead over any number of lines. */
export class SetextHeadingParser extends BlockParser {
  // Per line list: the line that ends the look-ahead from each index (a blank line or an
  // underline), so a long paragraph does not repeat the scan at every line. Line lists are
  // never changed once handed to a parse, except that a container's lazy trials hand in a
  // list again after pushing lines onto it.
  private readonly stops = new WeakMap<readonly string[], Stops>();
  // The lines one look-ahead passed, reused from call to call (a look-ahead never nests).
  private readonly passed: number[] = [];

  constructor() {
    super('setext_heading', true, HEADING_SYNTAX_KEY);
  }

  // The heading's text starts on a line with text.
  override opensAtBlankLine(): boolean {
    return false;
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
    const n = lines.length;
    // Nearly every nested list (an item, a quote) has a few lines: a scan costs less than a memo.
    if (n <= DIRECT_SCAN_LINES) {
      for (let j = index + 1; j < n; j++) if (isStop(lines[j])) return j;
      return NONE;
    }
    let stops = this.stops.get(lines);
    if (!stops || stops.length > n) {
      stops = { memo: unknownStops(n), length: n };
      this.stops.set(lines, stops);
    } else if (stops.length < n) {
      if (stops.memo.length < n) {
        const memo = unknownStops(Math.max(n, 2 * stops.memo.length));
        for (let k = 0; k < stops.length; k++) memo[k] = stops.memo[k];
        stops.memo = memo;
      }
      stops.length = n;
    }
    const memo = stops.memo;
    const known = memo[index];
    if (known >= 0) return known;
    let j = index + 1;
    if (known !== UNKNOWN) {
      j = NO_STOP_BEFORE - known;
      if (j >= n) return NONE;
    }
    // Plain lines passed on the way share the answer: they get it too (jumps included, so
    // that chains of grown-out answers are followed once).
    const passed = this.passed;
    passed.length = 0;
    let stop = NONE;
    for (; j < n; j++) {
      if (isStop(lines[j])) {
        stop = j;
        break;
      }
      const at = memo[j];
      if (at >= 0) {
        stop = at;
        break;
      }
      passed.push(j);
      if (at !== UNKNOWN) {
        const upTo = NO_STOP_BEFORE - at;
        if (upTo >= n) break;
        j = upTo - 1;
      }
    }
    const value = stop === NONE ? NO_STOP_BEFORE - n : stop;
    memo[index] = value;
    for (const k of passed) memo[k] = value;
    return stop;
  }
}
