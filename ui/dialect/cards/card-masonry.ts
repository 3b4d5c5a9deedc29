import { createNode, isInvisible, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { trimBlankLines } from '../../markdown/common/text';
import { scanDoubleColonBlock } from '../fence/fence-scan';
import { readQuotedAttr } from '../fence/quoted-attr';
import { dealIntoColumns, parseMasonryCols, parseMasonryGap } from './masonry-layout';

/** Opener of a masonry grid (four colons); the rest of the line holds cols and gap. */
export const CARD_MASONRY_OPENER = /^ {0,3}::::(?!:)\s+card-masonry(?:\s+(.*))?\s*$/;

/** Cards dealt round-robin into a fixed number of columns. */
export class CardMasonryParser extends BlockParser {
  constructor() {
    super('card_masonry');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return CARD_MASONRY_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const block = scanDoubleColonBlock(lines, index, CARD_MASONRY_OPENER);
    if (!block) return null;
    const children = ctx.parseBlocks(trimBlankLines(block.innerLines));
    if (children.length === 0) return null;
    const props = {
      cols: parseMasonryCols(readQuotedAttr(block.attrs, 'cols')),
      gap: parseMasonryGap(readQuotedAttr(block.attrs, 'gap')),
    };
    return {
      node: createNode('card_masonry', block.nextIndex - index, undefined, children, props),
      nextIndex: block.nextIndex,
    };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const n = Number(node.props?.cols);
    const gap = Number(node.props?.gap);
    const items = (node.children ?? []).filter((child) => !isInvisible(child));
    const count = items.length;
    const rendered = items.map(
      (item, k) => `<div class="dreva-card-masonry__v-${count}-${k}">${ctx.renderBlock([item])}</div>`,
    );
    const columns = dealIntoColumns(rendered, n).map(
      (column) =>
        `<div class="dreva-card-masonry__item" style="gap: ${gap}px;">\n${column.join('\n')}\n</div>`,
    );
    return (
      `<div class="dreva-card-masonry dreva-card-masonry--cols-${n}" style="gap: ${gap}px; --card-masonry-cols: ${n};"` +
      `${this.sourceLineAttrs(node)}>\n${columns.join('\n')}\n</div>`
    );
  }
}
