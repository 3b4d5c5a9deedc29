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
import { newTabHref } from './card-parts';

/** Opener of an image card; the rest of the line holds its attributes. */
export const IMAGE_CARD_OPENER = /^ {0,3}:::(?!:)\s+image-card(?:\s+(.*))?\s*$/;

/** What an image card's header says. */
export interface ImageCardHeader {
  title: string;
  link: string;
  image: string;
  description: string;
  author: string;
  date: string;
}

/** Reads an image card header; only double-quoted values count. */
export function parseImageCardHeader(header: string): ImageCardHeader {
  return {
    title: readQuotedAttr(header, 'title'),
    link: readQuotedAttr(header, 'link') || readQuotedAttr(header, 'href'),
    image: readQuotedAttr(header, 'image'),
    description: readQuotedAttr(header, 'description') || readQuotedAttr(header, 'desc'),
    author: readQuotedAttr(header, 'author'),
    date: readQuotedAttr(header, 'date'),
  };
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** A picture with a linked title, author, date and description. */
export class ImageCardParser extends BlockParser {
  constructor() {
    super('image_card');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return IMAGE_CARD_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const block = scanColonBlock(lines, index, IMAGE_CARD_OPENER);
    if (!block) return null;
    const header = parseImageCardHeader(block.attrs);
    const children = ctx.parseBlocks(trimBlankLines(block.innerLines));
    const node = createNode('image_card', block.nextIndex - index, undefined, children, {
      ...header,
      titleNodes: header.title === '' ? [] : ctx.parseInline(header.title),
    });
    return { node, nextIndex: block.nextIndex };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const props = node.props ?? {};
    const image = usableUrl(props.image);
    const link = usableUrl(props.link);
    const titleNodes = (props.titleNodes as AstNode[] | undefined) ?? [];
    const info: string[] = [];
    if (titleNodes.length > 0) {
      const title = ctx.renderInline(titleNodes);
      info.push(
        link !== ''
          ? `<h3 class="dreva-image-card__title"><a${newTabHref(link)}>${title}</a></h3>`
          : `<h3 class="dreva-image-card__title">${title}</h3>`,
      );
    }
    const author = text(props.author);
    const date = text(props.date);
    if (author !== '' || date !== '') {
      const spans = [
        author !== '' ? `<span>${escapeHtml(author)}</span>` : '',
        author !== '' && date !== '' ? '<span> | </span>' : '',
        date !== '' ? `<span>${escapeHtml(date)}</span>` : '',
      ];
      info.push(`<p class="dreva-image-card__copyright">${spans.join('')}</p>`);
    }
    const body = ctx.renderBlock(node.children);
    const description = text(props.description);
    if (body.trim() !== '') info.push(`<div class="dreva-image-card__description">${body}</div>`);
    else if (description !== '')
      info.push(`<p class="dreva-image-card__description">${escapeHtml(description)}</p>`);
    return [
      `<div class="dreva-image-card"${this.sourceLineAttrs(node)}>`,
      '<div class="dreva-image-card__media">',
      image !== ''
        ? `<img src="${escapeHtml(image)}" alt="${escapeHtml(text(props.title))}" loading="lazy">`
        : '',
      info.length > 0 ? `<div class="dreva-image-card__info">${info.join('\n')}</div>` : '',
      '</div>',
      '</div>',
    ]
      .filter((part) => part !== '')
      .join('\n');
  }
}
