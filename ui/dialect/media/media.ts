import { createNode, type AstNode } from '../../markdown/ast';
import { isEscaped } from '../../markdown/common/text';
import { InlineParser, type InlineParseContext, type ParseResult } from '../../markdown/parser';
import { renderInlineMedia } from './media-html';
import { scanMedia, type MediaKind } from './media-scan';

const INLINE_KINDS: readonly MediaKind[] = ['video', 'audio'];

/** Video and audio players inside a paragraph. */
export class MediaParser extends InlineParser {
  constructor() {
    super('media');
  }

  override openingChars(): string {
    return '!';
  }

  override canOpenAt(text: string, index: number): boolean {
    return (
      (text.startsWith('!video[', index) || text.startsWith('!audio[', index)) && !isEscaped(text, index)
    );
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (!this.canOpenAt(text, index)) return null;
    const scan = scanMedia(text, index, INLINE_KINDS, ctx.getTextCache(text));
    if (!scan) return null;
    const children = ctx.parseInline(text.slice(scan.captionStart, scan.captionEnd));
    const { mediaType, href, title, poster } = scan;
    return {
      node: createNode('media', scan.next - index, undefined, children, { mediaType, href, title, poster }),
      nextIndex: scan.next,
    };
  }

  override render(node: AstNode): string {
    return renderInlineMedia(node);
  }
}
