import { columnWidth, expandLeadingTabs, indentWidth, TAB_STOP } from '../columns';
import { isBlankFrom, isBlankLine } from '../common/text';

/** A list marker found on a line, and where the item's content begins. */
export interface ListMarker {
  markerColumn: number;
  contentStartCol: number;
  contentOffset: number;
  ordered: boolean;
  bulletChar?: string;
  start?: number;
  delimiter?: string;
}

/** What a list item's first line says about the item. */
export interface ListItemInfo {
  isOrdered: boolean;
  bulletChar?: string;
  delimiter?: string;
  start?: number;
  indent: number;
  contentStart: number;
  contentStartCol: number;
  isBlank: boolean;
}

/** Options of the marker scan: allowIndented accepts a marker at column 4 or later. */
export interface ListMarkerOptions {
  allowIndented?: boolean;
}

/** Where a column walk stopped. */
export interface ColumnPosition {
  offset: number;
  column: number;
}

const MAX_ORDERED_DIGITS = 9;
// Past this many columns of white space after a marker the content is indented code.
const MAX_MARKER_GAP = 5;
const isSpaceOrTab = (ch: string | undefined): boolean => ch === ' ' || ch === '\t';
const tabWidth = (column: number): number => TAB_STOP - (column % TAB_STOP);

/** Advances over n columns; with partialTabs a tab wider than what is left is entered, not passed. */
export function consumeColumns(
  line: string,
  offset: number,
  column: number,
  n: number,
  partialTabs: boolean,
): ColumnPosition {
  let left = n;
  while (left > 0 && offset < line.length) {
    if (line[offset] === '\t') {
      const width = tabWidth(column);
      if (width > left && partialTabs) return { offset, column: column + left };
      column += width;
      left -= Math.min(width, left);
    } else {
      column++;
      left--;
    }
    offset++;
  }
  return { offset, column };
}

/** The characters a list marker starts with. */
export const LIST_MARKER_CHARS = '-+*0123456789';

/** The list marker at the start of a line, or null. */
export function parseListMarker(line: string, options?: ListMarkerOptions): ListMarker | null {
  // Asked at every line that starts with a digit or a bullet character, in paragraphs too:
  // nothing is built until the line has a marker.
  let i = 0;
  while (isSpaceOrTab(line[i])) i++;
  const ch = line[i];
  let markerEnd: number;
  let ordered = false;
  let bulletChar: string | undefined;
  let start: number | undefined;
  let delimiter: string | undefined;
  if (ch === '-' || ch === '+' || ch === '*') {
    markerEnd = i + 1;
    bulletChar = ch;
  } else {
    let j = i;
    while (j - i < MAX_ORDERED_DIGITS && line[j] >= '0' && line[j] <= '9') j++;
    if (j === i || (line[j] !== '.' && line[j] !== ')')) return null;
    markerEnd = j + 1;
    ordered = true;
    start = 0;
    for (let d = i; d < j; d++) start = start * 10 + line.charCodeAt(d) - 48;
    delimiter = line[j];
  }
  const after = line[markerEnd];
  if (after !== undefined && !isSpaceOrTab(after)) return null;
  const markerColumn = columnWidth(line, i);
  if (options?.allowIndented !== true && markerColumn >= 4) return null;
  const m = columnWidth(line, markerEnd);
  let k = markerEnd;
  let column = m;
  while (isSpaceOrTab(line[k]) && column - m < MAX_MARKER_GAP) {
    column += line[k] === '\t' ? tabWidth(column) : 1;
    k++;
  }
  const w = column - m;
  let contentOffset: number;
  let contentStartCol: number;
  if (w >= MAX_MARKER_GAP || w === 0 || isBlankFrom(line, k)) {
    if (isSpaceOrTab(after)) {
      const pos = consumeColumns(line, markerEnd, m, 1, true);
      contentOffset = pos.offset;
      contentStartCol = pos.column;
    } else {
      contentOffset = markerEnd;
      contentStartCol = m + 1;
    }
  } else {
    contentOffset = k;
    contentStartCol = m + w;
  }
  return {
    markerColumn,
    contentStartCol,
    contentOffset,
    ordered,
    bulletChar,
    start,
    delimiter,
  };
}

/** The item record of a list-marker line, or null. */
export function listItemInfo(line: string, options?: ListMarkerOptions): ListItemInfo | null {
  const marker = parseListMarker(line, options);
  if (!marker) return null;
  return {
    isOrdered: marker.ordered,
    bulletChar: marker.bulletChar,
    delimiter: marker.delimiter,
    start: marker.start,
    indent: marker.markerColumn,
    contentStart: marker.contentOffset,
    contentStartCol: marker.contentStartCol,
    isBlank: isBlankFrom(line, marker.contentOffset),
  };
}

type MarkerLike = Pick<ListItemInfo, 'bulletChar' | 'delimiter'> &
  ({ isOrdered: boolean } | { ordered: boolean });
const isOrderedMarker = (m: MarkerLike): boolean => ('isOrdered' in m ? m.isOrdered : m.ordered);

/** Whether two markers belong to one list: same delimiter, or same bullet character. */
export function sameListType(a: MarkerLike | null | undefined, b: MarkerLike | null | undefined): boolean {
  if (!a || !b) return false;
  const ordered = isOrderedMarker(a);
  if (ordered !== isOrderedMarker(b)) return false;
  return ordered ? a.delimiter === b.delimiter : a.bulletChar === b.bulletChar;
}

/** Whether an item may start a list after the line before it (undefined when there is none). */
export function canStartList(info: ListItemInfo, previous: string | undefined): boolean {
  if (previous === undefined || isBlankLine(previous)) return true;
  if (info.isBlank) return false;
  if (info.isOrdered && info.start !== 1 && !listItemInfo(previous)) return false;
  return true;
}

/** The indentation of the first non-blank line at or after from, or null. */
export function nextIndentWidth(lines: readonly string[], from: number): number | null {
  for (let i = from; i < lines.length; i++) if (!isBlankLine(lines[i])) return indentWidth(lines[i]);
  return null;
}

/** The fence state after a line: a run of three backticks or tildes enters or leaves a fence. */
export function updateFenceState(
  line: string,
  inFence: boolean,
  fenceChar: string | null,
): { inFence: boolean; fenceChar: string | null } {
  const fence = /^[ \t]*(`{3,}|~{3,})/.exec(line);
  if (!fence) return { inFence, fenceChar };
  const ch = fence[1][0];
  if (!inFence) return { inFence: true, fenceChar: ch };
  if (ch === fenceChar) return { inFence: false, fenceChar: null };
  return { inFence, fenceChar };
}

/** The first content line of an item, a tab after the marker counted from its column. */
export function itemFirstLineContent(line: string, contentOffset: number): string {
  const ch = line[contentOffset];
  if (ch === ' ') return expandLeadingTabs(line.slice(contentOffset + 1));
  if (ch === '\t') {
    const w = tabWidth(columnWidth(line, contentOffset));
    const rest = expandLeadingTabs(line.slice(contentOffset + 1));
    return w > 1 ? ' '.repeat(w - 1) + rest : rest;
  }
  return expandLeadingTabs(line.slice(contentOffset));
}
