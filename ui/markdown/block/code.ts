import { createNode, type AstNode } from '../ast';
import { escapeHtml, trimWhitespace } from '../common/text';
import { decodeEntities, unescapeBackslashes } from '../common/url';
import { BlockParser, type BlockParseContext, type ParseResult } from '../parser';

/** Fenced code blocks of backticks or tildes. */
export class GfmCodeParser extends BlockParser {
  constructor() {
    super('code', true);
  }

  override openingChars(): string {
    return '`~';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return openingFenceEnd(lines[index]) >= 0;
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const line = lines[index];
    const end = openingFenceEnd(line);
    if (end < 0) return null;
    let indent = 0;
    while (line[indent] === ' ') indent++;
    const fenceChar = line[indent];
    const lang = decodeEntities(unescapeBackslashes(firstWord(trimWhitespace(line.slice(end)))));
    let close = index + 1;
    while (close < lines.length && !isClosingFence(lines[close], fenceChar, end - indent)) close++;
    // An unindented fence keeps its lines as they are: they are a slice of the document.
    let value: string;
    if (indent === 0) value = ctx.joinLines(lines, index + 1, close);
    else {
      const content: string[] = [];
      for (let k = index + 1; k < close; k++) content.push(stripUpTo(lines[k], indent));
      value = content.join('\n');
    }
    const i = close < lines.length ? close + 1 : close;
    const node = createNode('code', i - index, value, [], { lang });
    return { node, nextIndex: i };
  }

  override render(node: AstNode): string {
    const lang = String(node.props?.lang ?? '');
    const value = node.value ?? '';
    const cls = lang === '' ? '' : ` class="language-${escapeHtml(lang)}"`;
    return `<pre${this.sourceLineAttrs(node)}><code${cls}>${escapeHtml(value)}${value === '' ? '' : '\n'}</code></pre>`;
  }
}

/**
 * Where the fence run of an opening fence line ends, or -1: up to three spaces, three or more
 * backticks or tildes, then an info string without line or paragraph separators. A backtick in
 * the info string of a backtick fence makes the line no fence, so that it does not end a
 * paragraph either. Read by hand: it is asked at every line that starts with either character.
 */
function openingFenceEnd(line: string): number {
  let i = 0;
  while (i < 3 && line[i] === ' ') i++;
  const fenceChar = line[i];
  if (fenceChar !== '`' && fenceChar !== '~') return -1;
  let end = i + 1;
  while (line[end] === fenceChar) end++;
  if (end - i < 3) return -1;
  const backtick = fenceChar === '`';
  for (let k = end; k < line.length; k++) {
    const ch = line[k];
    if ((backtick && ch === '`') || ch === '\n' || ch === '\r' || ch === '\u2028' || ch === '\u2029')
      return -1;
  }
  return end;
}

/** The text up to its first space or tab. */
function firstWord(text: string): string {
  for (let i = 0; i < text.length; i++) if (text[i] === ' ' || text[i] === '\t') return text.slice(0, i);
  return text;
}

/** Up to three spaces, at least length fence characters, then only spaces and tabs. */
function isClosingFence(line: string, fenceChar: string, length: number): boolean {
  let i = 0;
  while (i < 3 && line[i] === ' ') i++;
  let run = 0;
  while (line[i + run] === fenceChar) run++;
  if (run < length) return false;
  for (let k = i + run; k < line.length; k++) if (line[k] !== ' ' && line[k] !== '\t') return false;
  return true;
}

/** The line without up to n leading spaces. */
function stripUpTo(line: string, n: number): string {
  let i = 0;
  while (i < n && line[i] === ' ') i++;
  return line.slice(i);
}
