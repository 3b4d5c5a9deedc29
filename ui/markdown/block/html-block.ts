import { createNode, type AstNode } from '../ast';
import { isBlankLine } from '../common/text';
import { HTML_BLOCK_END, htmlBlockKind } from '../html/block-kind';
import { sanitizeHtml } from '../html/sanitize';
import { tokenizeHtml } from '../html/tokenizer';
import { BlockParser, type BlockParseContext, type ParseResult, type RenderContext } from '../parser';

const LEADING_TAG = /^<[A-Za-z][\w-]*/;

/** Raw HTML blocks of kinds 1 to 7, written out sanitised. */
export class HtmlBlockParser extends BlockParser {
  constructor() {
    super('html_block', true);
  }

  override openingChars(): string {
    return '<';
  }

  override canOpenAt(lines: readonly string[], index: number, ctx: BlockParseContext): boolean {
    const kind = htmlBlockKind(lines[index]);
    if (kind === null) return false;
    // Kind 7 never interrupts anything, a heading or a closing fence included.
    if (kind !== 7) return true;
    const previous = ctx.previousLine(lines, index);
    return previous === undefined || isBlankLine(previous);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    if (!this.canOpenAt(lines, index, ctx)) return null;
    const kind = htmlBlockKind(lines[index]) as number;
    const end = kind <= 5 ? HTML_BLOCK_END[kind as 1 | 2 | 3 | 4 | 5] : null;
    let i = index;
    for (; i < lines.length; i++) {
      if (!end && isBlankLine(lines[i])) break;
      if (end && end.test(lines[i])) {
        i++;
        break;
      }
    }
    const value = lines.slice(index, i).join('\n');
    return { node: createNode('html_block', i - index, undefined, [], { value }), nextIndex: i };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const html = sanitizeHtml(String(node.props?.value ?? ''), ctx.documentScope);
    const attrs = this.sourceLineAttrs(node);
    if (attrs === '') return html;
    const roots = countRoots(html);
    if (roots === 1) {
      const tag = LEADING_TAG.exec(html);
      return tag ? tag[0] + attrs + html.slice(tag[0].length) : html;
    }
    // The preview mounts exactly one element per block and drops text beside it, so anything
    // else visible is wrapped in one element that carries the hash.
    return roots === 0 ? html : `<div${attrs}>${html}</div>`;
  }
}

const VOID_ELEMENTS: ReadonlySet<string> = new Set(
  'area base br col embed hr img input link meta param source track wbr'.split(' '),
);

/**
 * How the HTML reads at its top level: 0 when nothing visible, 1 when it is exactly one element
 * (with only white space and comments beside it), 2 for anything else.
 */
function countRoots(html: string): 0 | 1 | 2 {
  let roots = 0;
  let open: string | null = null;
  let depth = 0;
  for (const token of tokenizeHtml(html, false)) {
    if (open !== null) {
      if (token.kind === 'startTag' && token.name === open) depth++;
      else if (token.kind === 'endTag' && token.name === open && --depth === 0) open = null;
      continue;
    }
    if (token.kind === 'text' && token.raw.trim() !== '') return 2;
    if (token.kind === 'rawText' && token.raw.trim() !== '') return 2;
    if (token.kind !== 'startTag') continue;
    if (++roots > 1) return 2;
    if (!VOID_ELEMENTS.has(token.name) && !token.selfClosing) {
      open = token.name;
      depth = 1;
    }
  }
  return roots === 1 ? 1 : roots === 0 ? 0 : 2;
}
