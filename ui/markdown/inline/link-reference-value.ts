import { createNode, type AstNode } from '../ast';
import { normalizeLabel } from '../common/text';
import { renderLinkHtml } from '../common/url';
import { InlineParser, type InlineParseContext, type ParseResult, type RenderContext } from '../parser';
import { findLinkTextEnd, nestsTooDeep } from './link-brackets';
import { parseInlineLinkTail, scanLiteralLinkTail } from './link-destination';
import { opensLinkBracket } from './link';
import { lookupReference, REF_PREFIX } from './link-reference';

/** Shortcut references "[label]": a link when the label is defined, the brackets and text otherwise. */
export class LinkReferenceValueParser extends InlineParser {
  constructor() {
    super('link_reference_value', true);
  }

  override openingChars(): string {
    return '[';
  }

  override canOpenAt(text: string, index: number): boolean {
    return opensLinkBracket(text, index);
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (!opensLinkBracket(text, index)) return null;
    const cache = ctx.getTextCache(text);
    const r = findLinkTextEnd(text, index + 1, cache);
    if (r < 0) return null;
    const after = text[r + 1];
    if (after === '[') return null;
    if (
      after === '(' &&
      (parseInlineLinkTail(text, r + 1, cache) || scanLiteralLinkTail(text, r + 1, cache) >= 0)
    )
      return null;
    if (nestsTooDeep(text, index, r, cache)) return null;
    const bracketText = text.slice(index + 1, r);
    const node = createNode('link_reference_value', r + 1 - index, undefined, ctx.parseInline(bracketText), {
      label: REF_PREFIX + normalizeLabel(bracketText),
    });
    return { node, nextIndex: r + 1 };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const label = String(node.props?.label ?? '');
    const ref = lookupReference(ctx.store, label.slice(REF_PREFIX.length));
    const inner = ctx.renderInline(node.children);
    return ref ? renderLinkHtml(ref.href, inner, ref.title) : `[${inner}]`;
  }
}
