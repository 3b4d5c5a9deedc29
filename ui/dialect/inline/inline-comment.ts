import { createNode } from '../../markdown/ast';
import { isEscaped } from '../../markdown/common/text';
import { InlineParser, type InlineParseContext, type ParseResult } from '../../markdown/parser';
import { findClosingMarker } from './delimited-scan';

const MARKER = '%%';

/** A comment between "%%" markers: kept in the tree, never rendered. */
export class InlineCommentParser extends InlineParser {
  constructor() {
    super('inline_comment');
  }

  override openingChars(): string {
    return MARKER[0];
  }

  override canOpenAt(text: string, index: number): boolean {
    return text.startsWith(MARKER, index);
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (!text.startsWith(MARKER, index) || isEscaped(text, index)) return null;
    const close = findClosingMarker(text, index + 2, MARKER, ctx);
    if (close < 0) return null;
    const content = text.slice(index + 2, close);
    return {
      node: createNode('inline_comment', content.length + 4, undefined, undefined, { content }),
      nextIndex: close + 2,
    };
  }

  override render(): string {
    return '';
  }
}
