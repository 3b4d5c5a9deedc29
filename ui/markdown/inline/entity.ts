import { createNode } from '../ast';
import { InlineParser, type ParseResult } from '../parser';
import { ENTITY_REFERENCE, decodeEntity } from '../common/url';

// A reference is at most "&" + 32 name characters + ";" long; looking further is wasted work.
const MAX_REFERENCE_LOOKAHEAD = 35;
const AT_START = new RegExp(`^${ENTITY_REFERENCE.source}`);

/** A character reference that the strict decoder knows, as a text node. */
export class EntityParser extends InlineParser {
  constructor() {
    super('entity', false);
  }

  override openingChars(): string {
    return '&';
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '&';
  }

  override parse(text: string, index: number): ParseResult | null {
    const match = AT_START.exec(text.slice(index, index + MAX_REFERENCE_LOOKAHEAD + 1));
    if (!match) return null;
    const decoded = decodeEntity(match[0]);
    if (decoded === match[0]) return null;
    return { node: createNode('text', match[0].length, decoded), nextIndex: index + match[0].length };
  }
}
