import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { htmlAttr, trimBlankLines } from '../../markdown/common/text';
import { FENCE_CLOSER, FENCE_OPENER } from '../fence/fence-lines';
import { scanColonBlock } from '../fence/fence-scan';
import { COLUMN_STYLE_KEYS, LAYOUT_STYLE_KEYS, parseStyleDecls } from './style-decls';

/** Opener of a column layout; the rest of the line holds the layout style. */
export const COLS_OPENER = /^ {0,3}:::(?!:)\s+cols\b(.*)$/;
/** A column line, at column 0 and outside nested blocks; the rest holds the column style. */
export const COLUMN_LINE = /^@col\b(.*)$/;

/** One column of a layout: its style and its lines. */
export interface ColumnLines {
  style: string;
  lines: string[];
}

/** Cuts a layout body at its column lines; lines before the first column are dropped. */
export function splitColumns(lines: readonly string[]): ColumnLines[] {
  const columns: ColumnLines[] = [];
  let depth = 0;
  for (const line of lines) {
    const column = depth === 0 ? COLUMN_LINE.exec(line) : null;
    if (column) {
      columns.push({ style: parseStyleDecls(column[1], COLUMN_STYLE_KEYS), lines: [] });
      continue;
    }
    if (FENCE_OPENER.test(line)) depth++;
    else if (FENCE_CLOSER.test(line) && depth > 0) depth--;
    columns.at(-1)?.lines.push(line);
  }
  return columns;
}

/** A row of side-by-side columns, each with its own blocks. */
export class ColsParser extends BlockParser {
  constructor() {
    super('cols');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return COLS_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const block = scanColonBlock(lines, index, COLS_OPENER);
    if (!block) return null;
    const columns = splitColumns(trimBlankLines(block.innerLines));
    if (columns.length === 0) return null;
    const items = columns.map((column) =>
      createNode('col_item', 0, undefined, ctx.parseBlocks(trimBlankLines(column.lines)), {
        style: column.style,
      }),
    );
    const style = parseStyleDecls(block.attrs, LAYOUT_STYLE_KEYS);
    return {
      node: createNode('cols', block.nextIndex - index, undefined, items, { style }),
      nextIndex: block.nextIndex,
    };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const columns = (node.children ?? []).map(
      (column) =>
        `<div class="dreva-cols__col"${htmlAttr('style', column.props?.style)}>${ctx.renderBlock(column.children)}</div>`,
    );
    const open = `<div class="dreva-cols"${htmlAttr('style', node.props?.style)}${this.sourceLineAttrs(node)}>`;
    return [open, columns.join('\n'), '</div>'].join('\n');
  }
}
