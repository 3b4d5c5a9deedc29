import type { AstNode } from '../../markdown/ast';
import { trimWhitespace } from '../../markdown/common/text';
import { BlockParser, type PartedRendering, type RenderContext } from '../../markdown/parser';
import { footnoteItemsChangedAt, footnoteRenumbered, type FootnoteItem } from './footnote-finalizer';
import { appendFootnoteBackref } from './footnote-html';
import { FOOTNOTE_ITEMS_KEY, FOOTNOTE_RENUMBERED_KEY, FOOTNOTES_TYPE, footnoteKey } from './footnote-keys';

/** One note of the section: its content and the link back to its first reference. */
export function renderFootnoteItem(ctx: RenderContext, item: FootnoteItem): string {
  const html = appendFootnoteBackref(trimWhitespace(ctx.renderBlock(item.children)), item.num);
  return `<li id="footnote-${item.num}" class="dreva-footnote-item">${html}</li>`;
}

/** The section around its items, each the HTML of one `<li>` child of its list. */
export function footnotesSectionHtml(items: readonly string[], sourceAttrs = ''): string {
  // One join of the lines and the items: the items joined first were a second copy of a long
  // section's HTML. No item still leaves the list its empty line.
  const lines = [
    `<div class="dreva-footnotes"${sourceAttrs}>`,
    '<hr class="dreva-footnotes__sep">',
    '<section class="dreva-footnotes__section">',
    '<ol class="dreva-footnotes__list">',
  ];
  if (items.length === 0) lines.push('');
  for (let i = 0; i < items.length; i++) lines.push(items[i]);
  lines.push('</ol>', '</section>', '</div>');
  return lines.join('\n');
}

/** The list of an element of the section, whose element children are its items. */
export function footnotesListOf(section: Element): Element | null {
  const list = section.children[1]?.children[0];
  return list?.classList.contains('dreva-footnotes__list') ? list : null;
}

/** The numbered list of notes with back links, one item per note. */
export function renderFootnotesSection(ctx: RenderContext, sourceAttrs = ''): string {
  const items = ctx.store.get<FootnoteItem[]>(FOOTNOTE_ITEMS_KEY);
  if (!items || items.length === 0) return '';
  return footnotesSectionHtml(
    items.map((item) => renderFootnoteItem(ctx, item)),
    sourceAttrs,
  );
}

/** The section item by item: one part per note. */
const NOTES_IN_PARTS: PartedRendering<FootnoteItem> = {
  parts(store) {
    const items = store.get(FOOTNOTE_ITEMS_KEY);
    return Array.isArray(items) ? (items as FootnoteItem[]) : undefined;
  },
  beginReparse(store) {
    store.delete(FOOTNOTE_RENUMBERED_KEY);
  },
  changedElsewhere: footnoteRenumbered,
  changedAt: footnoteItemsChangedAt,
  sameParts(a, b, reparsed) {
    const sameNote = a.children === b.children || (reparsed?.has(footnoteKey(b.id)) ?? false);
    return a.id === b.id && a.num === b.num && sameNote;
  },
  renderPart: renderFootnoteItem,
  join: (parts) => footnotesSectionHtml(parts),
  listOf: footnotesListOf,
};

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

  override renderedInParts(): PartedRendering {
    return NOTES_IN_PARTS as PartedRendering;
  }
}
