import { trimWhitespace } from '../common/text';

/** A table line split into cells; `hasUnescapedPipe` tells a row from plain text. */
export interface TableRowSplit {
  cells: string[];
  hasUnescapedPipe: boolean;
}

/** Alignment of a table column. */
export type TableAlign = 'left' | 'center' | 'right' | 'none';

const isTrailingSpace = (ch: string): boolean => ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r';

/** Splits a table line at its unescaped pipes; an escaped pipe reaches the cell as "|". */
export function splitTableRow(line: string): TableRowSplit | null {
  let start = 0;
  while (start < 3 && line[start] === ' ') start++;
  let end = line.length;
  while (end > start && isTrailingSpace(line[end - 1])) end--;
  if (end <= start) return null;
  const cells: string[] = [];
  let hasUnescapedPipe = false;
  let i = start;
  if (line[i] === '|') {
    hasUnescapedPipe = true;
    i++;
  }
  let cell = '';
  let endsWithBoundary = false;
  for (; i < end; i++) {
    const ch = line[i];
    endsWithBoundary = false;
    if (ch === '\\' && line[i + 1] === '|' && i + 1 < end) {
      cell += '|';
      i++;
    } else if (ch === '|') {
      cells.push(trimWhitespace(cell));
      cell = '';
      hasUnescapedPipe = true;
      endsWithBoundary = true;
    } else {
      cell += ch;
    }
  }
  if (!endsWithBoundary) cells.push(trimWhitespace(cell));
  return { cells, hasUnescapedPipe };
}

const DELIMITER_CELL = /^(:?)-+(:?)$/;

/** The column alignments of a delimiter row, or null when the line is not one. */
export function parseDelimiterRow(line: string): TableAlign[] | null {
  const row = splitTableRow(line);
  if (!row || row.cells.length === 0) return null;
  const aligns: TableAlign[] = [];
  for (const cell of row.cells) {
    const match = DELIMITER_CELL.exec(cell);
    if (!match) return null;
    const [, left, right] = match;
    aligns.push(left && right ? 'center' : right ? 'right' : left ? 'left' : 'none');
  }
  return aligns;
}
