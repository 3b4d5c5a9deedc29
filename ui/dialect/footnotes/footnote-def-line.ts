import { trimBlankLines, trimWhitespace } from '../../markdown/common/text';

/** A definition line: its id and the first content line (possibly empty). */
export interface FootnoteDefLine {
  id: string;
  content: string;
}

/** A scanned definition block: id, content lines without outer blank lines, and the line after it. */
export interface FootnoteDefBlock {
  id: string;
  lines: string[];
  nextIndex: number;
}

const OPENER = /^ {0,3}\[\^/;

/** Reads a footnote definition line ("[^id]:" and the note text), or null. */
export function parseFootnoteDefLine(line: string): FootnoteDefLine | null {
  const opener = OPENER.exec(line);
  if (!opener) return null;
  const idStart = opener[0].length;
  // The id runs to the first "]:", so a later "]:" never rescues a line whose first one is wrong.
  const close = line.indexOf(']:', idStart);
  if (close <= idStart) return null;
  const after = close + 2;
  if (after === line.length) return { id: line.slice(idStart, close), content: '' };
  const sep = line[after];
  if (sep !== ' ' && sep !== '\t') return null;
  return { id: line.slice(idStart, close), content: line.slice(after + 1) };
}

/** Collects a definition block: the definition line and the run of non-blank, non-definition lines after it. */
export function scanFootnoteDef(lines: readonly string[], index: number): FootnoteDefBlock | null {
  const first = parseFootnoteDefLine(lines[index] ?? '');
  if (!first) return null;
  const collected = [first.content];
  let next = index + 1;
  while (next < lines.length) {
    const line = lines[next];
    if (trimWhitespace(line) === '' || parseFootnoteDefLine(line)) break;
    collected.push(line);
    next++;
  }
  return { id: first.id, lines: trimBlankLines(collected), nextIndex: next };
}
