import { createNode, type AstNode } from '../ast';
import { InlineParser, type InlineParseContext, type InlineShape, type ParseResult } from '../parser';

const RUN_KEY = 'break:blank-run';
// Blank runs up to this long are scanned at each of their blanks without a memo.
const SHORT_RUN = 8;
// A break has no children and one of two props: shared, as a paragraph has a break per line.
const HARD: Readonly<{ isHard: boolean }> = Object.freeze({ isHard: true });
const SOFT: Readonly<{ isHard: boolean }> = Object.freeze({ isHard: false });

function isBlank(ch: string | undefined): boolean {
  return ch === ' ' || ch === '\t';
}

/** Line ends: hard after a backslash or two spaces, soft otherwise; the next line's indent goes too. */
export class BreakParser extends InlineParser {
  constructor() {
    super('break', false);
  }

  override openingChars(): string {
    return '\n\\ \t';
  }

  override canOpenAt(text: string, index: number, ctx: InlineParseContext): boolean {
    const ch = text[index];
    if (ch === '\n') return true;
    if (ch === '\\') return text[index + 1] === '\n';
    if (!isBlank(ch)) return false;
    if (!isBlank(text[index + 1])) return text[index + 1] === '\n';
    // A short run (two spaces after a full stop) is read as it stands.
    let end = index + 2;
    while (end < index + SHORT_RUN && isBlank(text[end])) end++;
    if (!isBlank(text[end])) return text[end] === '\n';
    // Asked at every blank of a long run: remember where the last scanned run ends.
    const cache = ctx.getTextCache(text);
    const known = cache.get(RUN_KEY) as [number, number] | undefined;
    if (known && index >= known[0] && index < known[1]) return text[known[1]] === '\n';
    let i = index;
    while (isBlank(text[i])) i++;
    cache.set(RUN_KEY, [index, i]);
    return text[i] === '\n';
  }

  // Both read a run of blanks, the character after it and, past a line feed, the next line's indent.
  override reach(text: string, index: number): number {
    let i = index;
    if (text[i] === '\\') {
      if (text[i + 1] !== '\n') return i + 2;
      i += 2;
    } else {
      while (isBlank(text[i])) i++;
      if (text[i] !== '\n') return i + 1;
      i++;
    }
    while (isBlank(text[i])) i++;
    return i + 1;
  }

  override parse(text: string, index: number): ParseResult | null {
    let i = index;
    let isHard: boolean;
    if (text[i] === '\\' && text[i + 1] === '\n') {
      isHard = true;
      i += 2;
    } else {
      let spaces = 0;
      let tab = false;
      while (isBlank(text[i])) {
        if (text[i] === '\t') tab = true;
        else spaces++;
        i++;
      }
      if (text[i] !== '\n') return null;
      isHard = spaces >= 2 && !tab;
      i++;
    }
    while (isBlank(text[i])) i++;
    return { node: createNode('break', i - index, undefined, undefined, isHard ? HARD : SOFT), nextIndex: i };
  }

  // A soft break is a line feed in the text around it; a hard one is an element and a line feed.
  override shape(node: AstNode): InlineShape | null {
    return node.props?.isHard ? null : 'text';
  }

  override render(node: AstNode): string {
    return node.props?.isHard ? '<br />\n' : '\n';
  }
}
