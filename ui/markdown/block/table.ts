import { createNode, type AstNode } from '../ast';
import { isBlankLine, isUnicodeWhitespace, trimWhitespace } from '../common/text';
import { BlockParser, type BlockParseContext, type ParseResult, type RenderContext } from '../parser';
import { parseDelimiterRow, splitTableRow, type TableAlign } from './table-row';

const TABLE_HEAD = 'table_head';
const TABLE_DELIM = 'table_delim';
const TABLE_BODY = 'table_body';
const TABLE_ROW = 'table_row';
const TABLE_CELL = 'table_cell';
const SETEXT_HEADING = 'setext_heading';

// Necessary for a delimiter row: only pipes, colons, dashes and white space, one dash at least.
// Asked at nearly every line, so it reads characters and builds nothing.
function mayBeDelimiterRow(line: string): boolean {
  let dash = false;
  for (let i = 0; i < line.length; i++) {
    const ch = line[i];
    if (ch === '-') dash = true;
    else if (ch !== '|' && ch !== ':' && !isUnicodeWhitespace(ch)) return false;
  }
  return dash;
}

/** The header cells and alignments when a table starts at index. */
function tableStart(
  lines: readonly string[],
  index: number,
): { header: string[]; align: TableAlign[] } | null {
  if (index + 1 >= lines.length) return null;
  const header = splitTableRow(lines[index]);
  if (!header || !header.hasUnescapedPipe) return null;
  const align = parseDelimiterRow(lines[index + 1]);
  if (!align || align.length !== header.cells.length) return null;
  return { header: header.cells, align };
}

/** Pipe tables with a delimiter row that fixes columns and alignment. */
export class TableParser extends BlockParser {
  constructor() {
    super('table', true);
  }

  // A header row holds a pipe.
  override opensAtBlankLine(): boolean {
    return false;
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    // The pipe first: most lines have none, and the next line's scan costs more.
    if (index + 1 >= lines.length || !lines[index].includes('|') || !mayBeDelimiterRow(lines[index + 1]))
      return false;
    return tableStart(lines, index) !== null;
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const start = tableStart(lines, index);
    if (!start) return null;
    const { header, align } = start;
    const n = align.length;
    const row = (cells: string[], isHeader: boolean): AstNode => {
      const children = align.map((cellAlign, c) => {
        const text = cells[c] ?? '';
        return createNode(TABLE_CELL, text.length, undefined, ctx.parseInline(text), {
          align: cellAlign,
          isHeader,
        });
      });
      return createNode(TABLE_ROW, 1, undefined, children, { isHeader });
    };
    const body: AstNode[] = [];
    let i = index + 2;
    for (; i < lines.length; i++) {
      const line = lines[i];
      // Rows are never the content of a setext heading: an underline after them is a rule.
      if (isBlankLine(line) || ctx.canStrongBreak(lines, i, true, SETEXT_HEADING)) break;
      const split = splitTableRow(line);
      body.push(row(split?.hasUnescapedPipe ? split.cells.slice(0, n) : [trimWhitespace(line)], false));
    }
    const head = createNode(TABLE_HEAD, 2, undefined, [
      row(header, true),
      createNode(TABLE_DELIM, 1, undefined, undefined, { align }),
    ]);
    const children = [head];
    if (body.length > 0) children.push(createNode(TABLE_BODY, body.length, undefined, body));
    return { node: createNode('table', i - index, undefined, children, { align }), nextIndex: i };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const out = [`<table${this.sourceLineAttrs(node)}>`];
    for (const section of node.children ?? []) {
      const rows = (section.children ?? []).filter((child) => child.type === TABLE_ROW);
      if (rows.length === 0) continue;
      const tag = section.type === TABLE_HEAD ? 'thead' : 'tbody';
      out.push(`<${tag}>`, ...rows.map((r) => this.renderRowHtml(r, ctx)), `</${tag}>`);
    }
    out.push('</table>');
    return out.join('\n');
  }

  /** HTML of one row: th cells in the header, td cells in the body. */
  renderRowHtml(row: AstNode, ctx: RenderContext): string {
    const cells = (row.children ?? []).map((cell) => {
      const tag = cell.props?.isHeader === true ? 'th' : 'td';
      const align = cell.props?.align;
      const attr = align === 'left' || align === 'center' || align === 'right' ? ` align="${align}"` : '';
      return `<${tag}${attr}>${ctx.renderInline(cell.children)}</${tag}>`;
    });
    return `<tr>\n${cells.join('\n')}\n</tr>`;
  }
}
