import { createNode, type AstNode } from '../ast';
import { escapeHtml, trimWhitespace } from '../common/text';
import { decodeEntities, unescapeBackslashes } from '../common/url';
import { BlockParser, type ParseResult } from '../parser';

const OPENING_FENCE = /^( {0,3})(`{3,}|~{3,})(.*)$/;

/** Fenced code blocks of backticks or tildes. */
export class GfmCodeParser extends BlockParser {
  constructor() {
    super('code', true);
  }

  override openingChars(): string {
    return '`~';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return openingFence(lines[index]) !== null;
  }

  override parse(lines: readonly string[], index: number): ParseResult | null {
    const open = openingFence(lines[index]);
    if (!open) return null;
    const [, indent, fence, info] = open;
    const fenceChar = fence[0];
    const lang = decodeEntities(unescapeBackslashes(trimWhitespace(info).split(/[ \t]/)[0]));
    const content: string[] = [];
    let i = index + 1;
    for (; i < lines.length; i++) {
      if (isClosingFence(lines[i], fenceChar, fence.length)) {
        i++;
        break;
      }
      content.push(stripUpTo(lines[i], indent.length));
    }
    const node = createNode('code', i - index, content.join('\n'), [], { lang });
    return { node, nextIndex: i };
  }

  override render(node: AstNode): string {
    const lang = String(node.props?.lang ?? '');
    const value = node.value ?? '';
    const cls = lang === '' ? '' : ` class="language-${escapeHtml(lang)}"`;
    return `<pre${this.sourceLineAttrs(node)}><code${cls}>${escapeHtml(value)}${value === '' ? '' : '\n'}</code></pre>`;
  }
}

// A backtick in the info string of a backtick fence makes the line no fence, so that it does
// not end a paragraph either.
function openingFence(line: string): RegExpExecArray | null {
  // Asked at nearly every line: most lines are told apart by their first characters.
  let i = 0;
  while (i < 3 && line[i] === ' ') i++;
  if (line[i] !== '`' && line[i] !== '~') return null;
  const open = OPENING_FENCE.exec(line);
  return open && !(open[2][0] === '`' && open[3].includes('`')) ? open : null;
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
