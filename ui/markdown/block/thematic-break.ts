import { createNode, type AstNode } from '../ast';
import { BlockParser, type ParseResult } from '../parser';

const THEMATIC_BREAK = /^( {0,3})([-*_])([ \t]*\2){2,}[ \t]*$/;

/** Three or more of one of "-", "*", "_" with blanks between, after up to three spaces. */
export function isThematicBreak(line: string): boolean {
  return THEMATIC_BREAK.test(line);
}

/** Thematic breaks. */
export class HrParser extends BlockParser {
  constructor() {
    super('hr', true);
  }

  override openingChars(): string {
    return '*-_';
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
