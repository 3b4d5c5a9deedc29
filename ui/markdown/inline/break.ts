import { createNode, type AstNode } from '../ast';
import { InlineParser, type ParseResult } from '../parser';

function isBlank(ch: string | undefined): boolean {
  return ch === ' ' || ch === '\t';
}

/** Line ends: hard after a backslash or two spaces, soft otherwise; the next line's indent goes too. */
export class BreakParser extends InlineParser {
  constructor() {
    super('break', false);
  }

  override canOpenAt(text: string, index: number): boolean {
    const ch = text[index];
    if (ch === '\n') return true;
    if (ch === '\\') return text[index + 1] === '\n';
    if (!isBlank(ch)) return false;
    let i = index;
    while (isBlank(text[i])) i++;
    return text[i] === '\n';
  }

  override parse(text: string, index: number): ParseResult | null {
    let i = index;
    let isHard: boolean;
    if (text[i] === '\\' && text[i + 1] === '\n') {
      isHard = true;
      i += 2;
    } else {
      let spaces = 0;
      let tab = false;
      while (isBlank(text[i])) {
        if (text[i] === '\t') tab = true;
        else spaces++;
        i++;
      }
      if (text[i] !== '\n') return null;
      isHard = spaces >= 2 && !tab;
      i++;
    }
    while (isBlank(text[i])) i++;
    return { node: createNode('break', i - index, undefined, [], { isHard }), nextIndex: i };
  }

  override render(node: AstNode): string {
    return node.props?.isHard ? '<br />\n' : '\n';
  }
}
