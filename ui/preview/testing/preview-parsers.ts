import { createNode, type AstNode } from '../../markdown/ast';
import { InlineParser, type ParseResult, type RenderContext } from '../../markdown/parser';
import { FootnoteDefParser } from '../../dialect/footnotes/footnote-def';
import { FootnotesParser } from '../../dialect/footnotes/footnotes-section';
import { FrontmatterParser } from '../../dialect/front-matter/front-matter';

// A footnote reference "[^id]" that renders its number the way the dialect's reference does.
class TestFootnoteRef extends InlineParser {
  constructor() {
    super('footnote_ref', true);
  }
  override canOpenAt(text: string, index: number): boolean {
    return text.startsWith('[^', index);
  }
  override parse(text: string, index: number): ParseResult | null {
    const m = /^\[\^([^\]\s]+)\](?!:)/.exec(text.slice(index));
    if (!m) return null;
    return {
      node: createNode('footnote_ref', m[0].length, undefined, undefined, { id: m[1] }),
      nextIndex: index + m[0].length,
    };
  }
  override render(node: AstNode, _ctx: RenderContext): string {
    const num = node.props?.num;
    if (typeof num !== 'number') return `[^${String(node.props?.id)}]`;
    const k = Number(node.props?.refIndex);
    const anchor = k > 1 ? `footnote-ref-${num}-${k}` : `footnote-ref-${num}`;
    return `<sup class="dreva-footnote-ref"><a href="#footnote-${num}" id="${anchor}">${num}</a></sup>`;
  }
}

/** The dialect parsers the preview's tests lean on, as transformer options. */
export function previewTestParsers() {
  return {
    inlineParsers: { 235: new TestFootnoteRef() },
    blockParsers: { 910: new FrontmatterParser(), 405: new FootnoteDefParser(), 1: new FootnotesParser() },
  };
}
