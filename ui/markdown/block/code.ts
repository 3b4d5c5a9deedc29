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

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return OPENING_FENCE.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number): ParseResult | null {
    const open = OPENING_FENCE.exec(lines[index]);
    if (!open) return null;
    const [, indent, fence, info] = open;
    const fenceChar = fence[0];
    if (fenceChar === '`' && info.includes('`')) return null;
    const lang = decodeEntities(unescapeBackslashes(trimWhitespace(info).split(/[ \t]/)[0]));
    const closing = new RegExp(`^ {0,3}${fenceChar === '`' ? '`' : '~'}{${fence.length},}[ \\t]*$`);
    const content: string[] = [];
    let i = index + 1;
    for (; i < lines.length; i++) {
      if (closing.test(lines[i])) {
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

/** The line without up to n leading spaces. */
function stripUpTo(line: string, n: number): string {
  let i = 0;
  while (i < n && line[i] === ' ') i++;
  return line.slice(i);
}
