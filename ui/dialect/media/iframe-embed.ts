import type { AstNode } from '../../markdown/ast';
import { renderIframeFigure } from './media-html';
import { WholeLineEmbedParser } from './whole-line-embed';

/** A line holding only a web page embed: a sandboxed frame. */
export class IframeEmbedParser extends WholeLineEmbedParser {
  constructor() {
    super('iframe_embed', /^ {0,3}!iframe\[/, ['iframe']);
  }

  protected override renderFigure(node: AstNode, attrs: string): string {
    return renderIframeFigure(node, attrs);
  }
}
