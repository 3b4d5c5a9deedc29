import { createNode, type AstNode } from '../ast';
import { InlineParser, type InlineParseContext, type ParseResult } from '../parser';
import { escapeHtml, trimWhitespace } from '../common/text';

const CLOSERS_KEY = 'code_span:runs';

/** Backtick runs of a text by length, so every opener finds its closer without rescanning. */
type RunIndex = Map<number, number[]>;

function indexRuns(text: string): RunIndex {
  const runs: RunIndex = new Map();
  let i = 0;
  while (i < text.length) {
    if (text[i] !== '`') {
      i++;
      continue;
    }
    let end = i;
    while (end < text.length && text[end] === '`') end++;
    const list = runs.get(end - i);
    if (list) list.push(i);
    else runs.set(end - i, [i]);
    i = end;
  }
  return runs;
}

function firstAfter(sorted: readonly number[] | undefined, index: number): number {
  if (!sorted) return -1;
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] <= index) lo = mid + 1;
    else hi = mid;
  }
  return lo < sorted.length ? sorted[lo] : -1;
}

// How far past an opener its closer is looked for before the text's index of runs is made.
const NEAR = 64;
const UNDECIDED = -2;
const BACKTICK = 0x60;

/**
 * The start of the first whole run of n backticks at or after from (a run boundary), -1 when
 * the text has none, UNDECIDED when none starts within NEAR characters: nearly every span
 * closes within a few words, and the index of runs, kept for the rest, costs a map and a list
 * per text.
 */
function closerNear(text: string, from: number, n: number): number {
  const end = Math.min(text.length, from + NEAR);
  let i = from;
  while (i < end) {
    if (text.charCodeAt(i) !== BACKTICK) {
      i++;
      continue;
    }
    let runEnd = i;
    while (runEnd < text.length && text.charCodeAt(runEnd) === BACKTICK) runEnd++;
    if (runEnd - i === n) return i;
    i = runEnd;
  }
  return i >= text.length ? -1 : UNDECIDED;
}

/** A code span between equal backtick runs; backslashes have no effect inside. */
export class CodeSpanParser extends InlineParser {
  constructor() {
    super('code_span', true);
  }

  override openingChars(): string {
    return '`';
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '`';
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (text[index] !== '`' || (index > 0 && text[index - 1] === '`')) return null;
    let n = 0;
    while (text[index + n] === '`') n++;
    // Whole runs of exactly n backticks after the opener; the first one closes.
    let close = closerNear(text, index + n, n);
    if (close === UNDECIDED) {
      const cache = ctx.getTextCache(text);
      let runs = cache.get(CLOSERS_KEY) as RunIndex | undefined;
      if (!runs) {
        runs = indexRuns(text);
        cache.set(CLOSERS_KEY, runs);
      }
      close = firstAfter(runs.get(n), index);
    }
    if (close < 0) return null;
    let content = text.slice(index + n, close);
    if (content.includes('\n')) content = content.replace(/\n/g, ' ');
    if (
      content.length >= 2 &&
      content[0] === ' ' &&
      content[content.length - 1] === ' ' &&
      trimWhitespace(content) !== ''
    ) {
      content = content.slice(1, -1);
    }
    return { node: createNode('code_span', close + n - index, content), nextIndex: close + n };
  }

  override render(node: AstNode): string {
    return `<code>${escapeHtml(node.value ?? '')}</code>`;
  }
}
