import { createNode, type AstNode } from '../../markdown/ast';
import { InlineParser, type ParseResult } from '../../markdown/parser';
import { lookupEmoji } from '../emoji-table';

const SHORT_CODE = /:([\p{L}\p{N}_+-]+):/uy;

/** A short code between colons, rendered as its emoji; unknown names stay text. */
export class EmojiParser extends InlineParser {
  constructor() {
    super('emoji');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === ':';
  }

  override parse(text: string, index: number): ParseResult | null {
    SHORT_CODE.lastIndex = index;
    const match = SHORT_CODE.exec(text);
    if (!match) return null;
    const emoji = lookupEmoji(match[1]);
    if (emoji === undefined) return null;
    return { node: createNode('emoji', match[0].length, emoji), nextIndex: index + match[0].length };
  }

  override render(node: AstNode): string {
    // table values hold no markup characters
    return node.value ?? '';
  }
}
