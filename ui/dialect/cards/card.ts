import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { trimBlankLines } from '../../markdown/common/text';
import { scanColonBlock } from '../fence/fence-scan';
import { cardBodyHtml, cardTitleHtml } from './card-parts';

/** Opener of a plain card; the rest of the line is its title. */
export const CARD_OPENER = /^ {0,3}:::(?!:)\s+card(?:\s+(.*))?\s*$/;

/** A plain card: a boxed title and body. */
export class CardParser extends BlockParser {
  constructor() {
    super('card');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return CARD_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const block = scanColonBlock(lines, index, CARD_OPENER);
    if (!block) return null;
    const title = block.attrs.trim();
    const children = ctx.parseBlocks(trimBlankLines(block.innerLines));
    const node = createNode('card', block.nextIndex - index, undefined, children, {
      title,
      titleNodes: title === '' ? [] : ctx.parseInline(title),
    });
    return { node, nextIndex: block.nextIndex };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const parts = [`<div class="dreva-card"${this.sourceLineAttrs(node)}>`];
    if (node.props?.title) {
      parts.push(cardTitleHtml(ctx.renderInline(node.props.titleNodes as AstNode[])));
    }
    const body = ctx.renderBlock(node.children);
    if (body !== '') parts.push(cardBodyHtml(body));
    parts.push('</div>');
    return parts.join('\n');
  }
}
