/** Columns run from 0; a tab advances to the next multiple of this. */
export const TAB_STOP = 4;
/** Indentation at which a line counts as indented (code). */
export const CODE_INDENT = 4;

/** Leading spaces, counting at most three; tabs are not counted. */
export function leadingSpaceCount(line: string): number {
  let n = 0;
  while (n < 3 && line[n] === ' ') n++;
  return n;
}

/** The column reached after the first upto characters. */
export function columnWidth(line: string, upto = line.length): number {
  let column = 0;
  for (let i = 0; i < upto && i < line.length; i++) {
    column = line[i] === '\t' ? column + TAB_STOP - (column % TAB_STOP) : column + 1;
  }
  return column;
}

/** The index of the first character before which the column has reached column; the length when never. */
export function offsetAtColumn(line: string, column: number): number {
  let col = 0;
  for (let i = 0; i < line.length; i++) {
    if (col >= column) return i;
    col = line[i] === '\t' ? col + TAB_STOP - (col % TAB_STOP) : col + 1;
  }
  return line.length;
}

/** The column reached after the leading spaces and tabs. */
export function indentWidth(line: string): number {
  let column = 0;
  for (let i = 0; i < line.length; i++) {
    if (line[i] === ' ') column++;
    else if (line[i] === '\t') column += TAB_STOP - (column % TAB_STOP);
    else break;
  }
  return column;
}

/** The line with its leading spaces and tabs rewritten as spaces. */
export function expandLeadingTabs(line: string): string {
  let i = 0;
  while (i < line.length && (line[i] === ' ' || line[i] === '\t')) i++;
  if (!line.slice(0, i).includes('\t')) return line;
  return ' '.repeat(columnWidth(line, i)) + line.slice(i);
}

/** Indented by four columns or more. */
export function isIndentedLine(line: string): boolean {
  return indentWidth(line) >= CODE_INDENT;
}

/** The line without its first n columns. */
export function removeColumns(line: string, n = CODE_INDENT): string {
  return line.slice(offsetAtColumn(line, n));
}

/** A code line without its four columns of indentation, leading tabs expanded. */
export function stripCodeIndent(line: string): string {
  return removeColumns(expandLeadingTabs(line), CODE_INDENT);
}
