import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { trimBlankLines } from '../../markdown/common/text';
import { scanDoubleColonBlock } from '../fence/fence-scan';
import { readQuotedAttr } from '../fence/quoted-attr';
import { parseGridCols, type GridCols } from './grid-cols';

/** Opener of a card grid (four colons); the rest of the line holds its cols attribute. */
export const CARD_GRID_OPENER = /^ {0,3}::::(?!:)\s+card-grid(?:\s+(.*))?\s*$/;

/** A responsive grid of cards whose column count follows the preview's width. */
export class CardGridParser extends BlockParser {
  constructor() {
    super('card_grid');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return CARD_GRID_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const block = scanDoubleColonBlock(lines, index, CARD_GRID_OPENER);
    if (!block) return null;
    const children = ctx.parseBlocks(trimBlankLines(block.innerLines));
    if (children.length === 0) return null;
    const cols = parseGridCols(readQuotedAttr(block.attrs, 'cols'));
    return {
      node: createNode('card_grid', block.nextIndex - index, undefined, children, { cols }),
      nextIndex: block.nextIndex,
    };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const cols = node.props?.cols as GridCols;
    const style = `--card-grid-cols-sm: ${cols.sm}; --card-grid-cols-md: ${cols.md}; --card-grid-cols-lg: ${cols.lg};`;
    const items = (node.children ?? []).map((child) => ctx.renderBlock([child]));
    return `<div class="dreva-card-grid" style="${style}"${this.sourceLineAttrs(node)}>\n${items.join('\n')}\n</div>`;
  }
}
