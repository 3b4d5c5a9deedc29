import { createNode, type AstNode } from '../ast';
import { BlockParser, type ParseResult } from '../parser';

const SPACE = 32;
const TAB = 9;

/** Three or more of one of "-", "*", "_" with blanks between, after up to three spaces. */
export function isThematicBreak(line: string): boolean {
  // A scan, not a pattern: WebKit runs a pattern with a back reference in its slow interpreter,
  // and the lists test every line of a long "- - - ..." again for it.
  let i = 0;
  while (i < 3 && line.charCodeAt(i) === SPACE) i++;
  const mark = line.charCodeAt(i);
  if (mark !== 45 /* - */ && mark !== 42 /* * */ && mark !== 95 /* _ */) return false;
  let marks = 0;
  for (; i < line.length; i++) {
    const code = line.charCodeAt(i);
    if (code === mark) marks++;
    else if (code !== SPACE && code !== TAB) return false;
  }
  return marks >= 3;
}

/** Thematic breaks. */
export class HrParser extends BlockParser {
  constructor() {
    super('hr', true);
  }

  override openingChars(): string {
    return '-*_';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return isThematicBreak(lines[index]);
  }

  override parse(lines: readonly string[], index: number): ParseResult | null {
    if (!isThematicBreak(lines[index])) return null;
    return { node: createNode('hr', 1), nextIndex: index + 1 };
  }

  override render(node: AstNode): string {
    return `<hr${this.sourceLineAttrs(node)} />`;
  }
}
