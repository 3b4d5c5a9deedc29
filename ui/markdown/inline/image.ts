import { createNode, type AstNode } from '../ast';
import { isEscaped, normalizeLabel } from '../common/text';
import { renderImageHtml } from '../common/url';
import { InlineParser, type InlineParseContext, type ParseResult, type RenderContext } from '../parser';
import { findLinkTextEnd, scanLabelEnd } from './link-brackets';
import { parseInlineLinkTail } from './link-destination';
import { literalText, lookupReference } from './link-reference';

/** The text of the text nodes at any depth: an image's alt text. */
export function plainTextOf(nodes: readonly AstNode[] | undefined): string {
  if (!nodes) return '';
  let out = '';
  for (const node of nodes) {
    if (node.type === 'text') out += node.value ?? '';
    else out += plainTextOf(node.children);
  }
  return out;
}

/** An image of a reference form: its definition's src, or its source as text when undefined. */
export function renderImageReference(node: AstNode, ctx: RenderContext): string {
  const ref = lookupReference(ctx.store, String(node.props?.refKey ?? ''));
  if (ref) return renderImageHtml(ref.href, plainTextOf(node.children), ref.title);
  if (node.value === undefined) return `![${ctx.renderInline(node.children)}]`;
  return literalText(node.value);
}

/** Images: inline, full and collapsed reference, and shortcut forms. */
export class ImageParser extends InlineParser {
  constructor() {
    super('image', true);
  }

  override openingChars(): string {
    return '!';
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '!' && text[index + 1] === '[' && !isEscaped(text, index);
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (!this.canOpenAt(text, index)) return null;
    const cache = ctx.getTextCache(text);
    const r = findLinkTextEnd(text, index + 2, cache);
    if (r < 0) return null;
    const alt = text.slice(index + 2, r);
    const children = ctx.parseInline(alt);
    let s = r + 1;
    while (text[s] === ' ' || text[s] === '\t') s++;
    if (text[s] === '(') {
      const tail = parseInlineLinkTail(text, s, cache);
      if (!tail) return null;
      const node = this.createInlineImageNode(index, tail.next, tail.href, tail.title, children);
      return { node, nextIndex: tail.next };
    }
    const f = text[s] === '[' ? scanLabelEnd(text, s + 1) : -1;
    if (f >= 0) {
      const label = text.slice(s + 1, f);
      const node = createNode('image', f + 1 - index, text.slice(index, f + 1), children, {
        refKey: normalizeLabel(label === '' ? alt : label),
      });
      return { node, nextIndex: f + 1 };
    }
    const node = createNode('image', r + 1 - index, undefined, children, { refKey: normalizeLabel(alt) });
    return { node, nextIndex: r + 1 };
  }

  /** The inline form of an image, consuming start to next. */
  createInlineImageNode(
    start: number,
    next: number,
    href: string,
    title: string,
    children: AstNode[],
  ): AstNode {
    return createNode('image', next - start, undefined, children, { href, title });
  }

  override render(node: AstNode, ctx: RenderContext): string {
    if (typeof node.props?.refKey === 'string') return renderImageReference(node, ctx);
    return renderImageHtml(
      String(node.props?.href ?? ''),
      plainTextOf(node.children),
      String(node.props?.title ?? ''),
    );
  }
}
