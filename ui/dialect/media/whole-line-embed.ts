import { createNode, type AstNode } from '../../markdown/ast';
import { BlockParser, type BlockParseContext, type ParseResult } from '../../markdown/parser';
import { scanMedia, type MediaKind } from './media-scan';

const LEADING_SPACES = /^ {0,3}/;

/** A line that holds nothing but one embed, rendered as a block figure. */
export abstract class WholeLineEmbedParser extends BlockParser {
  protected constructor(
    type: string,
    private readonly opener: RegExp,
    private readonly kinds: readonly MediaKind[],
  ) {
    super(type);
  }

  override openingChars(): string {
    return '!';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return this.opener.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const line = lines[index].replace(LEADING_SPACES, '');
    const scan = scanMedia(line, 0, this.kinds);
    // anything after the embed, a trailing blank included, makes the line a paragraph
    if (!scan || scan.next !== line.length) return null;
    const children = ctx.parseInline(line.slice(scan.captionStart, scan.captionEnd));
    const isFrame = scan.mediaType === 'iframe';
    const props = {
      mediaType: scan.mediaType,
      href: scan.href,
      title: scan.title,
      poster: isFrame ? '' : scan.poster,
    };
    return { node: createNode(this.type, 1, undefined, children, props), nextIndex: index + 1 };
  }

  override render(node: AstNode): string {
    return this.renderFigure(node, this.sourceLineAttrs(node));
  }

  /** The figure of the embed; attrs stand last in its start tag. */
  protected abstract renderFigure(node: AstNode, attrs: string): string;
}
