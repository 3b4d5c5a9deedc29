import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { escapeHtml, trimBlankLines } from '../../markdown/common/text';
import { scanColonBlock } from '../fence/fence-scan';
import { readQuotedAttr } from '../fence/quoted-attr';
import { usableUrl } from './card-url';
import { anchorsToSpans } from './anchor-to-span';
import { cardBodyHtml, cardTitleHtml, newTabHref } from './card-parts';

/** Opener of a link card; the rest of the line holds the title and the link and icon attributes. */
export const LINK_CARD_OPENER = /^ {0,3}:::(?!:)\s+link-card(?:\s+(.*))?\s*$/;

// The attributes a link card reads; written with a double-quoted value they leave the title.
const CARD_ATTRIBUTES = /\b(?:link|href|icon|image)="[^"]*"/g;

/** What a link card's header says. */
export interface LinkCardHeader {
  title: string;
  link: string;
  icon: string;
}

/** Reads a link card header: link (or href), icon (or image), and the remaining text as title. */
export function parseLinkCardHeader(header: string): LinkCardHeader {
  return {
    link: readQuotedAttr(header, 'link') || readQuotedAttr(header, 'href'),
    icon: readQuotedAttr(header, 'icon') || readQuotedAttr(header, 'image'),
    title: header.replace(CARD_ATTRIBUTES, '').trim(),
  };
}

/** A card whose whole box is a link, with an optional icon. */
export class LinkCardParser extends BlockParser {
  constructor() {
    super('link_card');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return LINK_CARD_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const block = scanColonBlock(lines, index, LINK_CARD_OPENER);
    if (!block) return null;
    const header = parseLinkCardHeader(block.attrs);
    const children = ctx.parseBlocks(trimBlankLines(block.innerLines));
    const node = createNode('link_card', block.nextIndex - index, undefined, children, {
      title: header.title,
      titleNodes: header.title === '' ? [] : ctx.parseInline(header.title),
      link: header.link,
      icon: header.icon,
    });
    return { node, nextIndex: block.nextIndex };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const link = usableUrl(node.props?.link);
    const icon = usableUrl(node.props?.icon);
    const classes =
      icon !== '' ? 'dreva-card dreva-link-card dreva-link-card--has-icon' : 'dreva-card dreva-link-card';
    const target = link !== '' ? newTabHref(link) : '';
    const parts = [`<a class="${classes}"${target}${this.sourceLineAttrs(node)}>`];
    if (icon !== '') {
      parts.push(`<img class="dreva-link-card__icon" src="${escapeHtml(icon)}" alt="" loading="lazy">`);
      parts.push('<div class="dreva-link-card__main">');
    }
    if (node.props?.title) {
      const title = anchorsToSpans(ctx.renderInline(node.props.titleNodes as AstNode[]));
      parts.push(cardTitleHtml(title));
    }
    const body = anchorsToSpans(ctx.renderBlock(node.children));
    if (body !== '') parts.push(cardBodyHtml(body));
    if (icon !== '') parts.push('</div>');
    parts.push('</a>');
    return parts.join('\n');
  }
}
