import type { AstNode } from '../../markdown/ast';
import { renderMediaFigure } from './media-html';
import { WholeLineEmbedParser } from './whole-line-embed';

/** A line holding only a video or audio embed: a captioned video figure or an audio card. */
export class MediaEmbedParser extends WholeLineEmbedParser {
  constructor() {
    super('media_embed', /^ {0,3}!(video|audio)\[/, ['video', 'audio']);
  }

  protected override renderFigure(node: AstNode, attrs: string): string {
    return renderMediaFigure(node, attrs);
  }
}
