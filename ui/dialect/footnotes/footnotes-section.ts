import type { AstNode } from '../../markdown/ast';
import { trimWhitespace } from '../../markdown/common/text';
import { BlockParser, type RenderContext } from '../../markdown/parser';
import type { FootnoteItem } from './footnote-finalizer';
import { appendFootnoteBackref } from './footnote-html';
import { FOOTNOTE_ITEMS_KEY, FOOTNOTES_TYPE } from './footnote-keys';

/** The numbered list of notes with back links, one item per note. */
export function renderFootnotesSection(ctx: RenderContext, sourceAttrs = ''): string {
  const items = ctx.store.get<FootnoteItem[]>(FOOTNOTE_ITEMS_KEY);
  if (!items || items.length === 0) return '';
  const rendered = items.map((item) => {
    const html = appendFootnoteBackref(trimWhitespace(ctx.renderBlock(item.children)), item.num);
    return `<li id="footnote-${item.num}" class="dreva-footnote-item">${html}</li>`;
  });
  return [
    `<div class="dreva-footnotes"${sourceAttrs}>`,
    '<hr class="dreva-footnotes__sep">',
    '<section class="dreva-footnotes__section">',
    '<ol class="dreva-footnotes__list">',
    rendered.join('\n'),
    '</ol>',
    '</section>',
    '</div>',
  ].join('\n');
}

/** Renders the synthesized section at the document's end; never opens on source text. */
export class FootnotesParser extends BlockParser {
  constructor() {
    super(FOOTNOTES_TYPE, false);
  }

  override openingChars(): string {
    return '';
  }

  override canOpenAt(): boolean {
    return false;
  }

  override render(node: AstNode, ctx: RenderContext): string {
    return renderFootnotesSection(ctx, this.sourceLineAttrs(node));
  }
}
