import { createNode, type AstNode } from '../../markdown/ast';
import { escapeHtml, isEscaped } from '../../markdown/common/text';
import { findLinkTextEnd } from '../../markdown/inline/link-brackets';
import { InlineParser, type InlineParseContext, type ParseResult } from '../../markdown/parser';
import { footnoteRefAnchorId } from './footnote-html';
import { FOOTNOTE_REF_TYPE } from './footnote-keys';

/** "[^id]": a superscript number linking to its note once the finalizer has numbered it. */
export class FootnoteRefParser extends InlineParser {
  constructor() {
    super(FOOTNOTE_REF_TYPE, true);
  }

  override openingChars(): string {
    return '[';
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '[' && text[index + 1] === '^' && !isEscaped(text, index);
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (!this.canOpenAt(text, index)) return null;
    const close = findLinkTextEnd(text, index + 1, ctx.getTextCache(text));
    if (close < 0) return null;
    const id = text.slice(index + 2, close);
    // "[^id]:" is a definition's opening, never a reference.
    if (id === '' || text[close + 1] === ':') return null;
    const node: AstNode = createNode(FOOTNOTE_REF_TYPE, close + 1 - index, undefined, undefined, { id });
    return { node, nextIndex: close + 1 };
  }

  override render(node: AstNode): string {
    const props = node.props ?? {};
    const id = String(props.id ?? '');
    if (typeof props.num !== 'number') return escapeHtml(`[^${id}]`);
    const num = props.num;
    const refIndex = typeof props.refIndex === 'number' ? props.refIndex : 1;
    return `<sup class="dreva-footnote-ref"><a href="#footnote-${num}" id="${footnoteRefAnchorId(num, refIndex)}">${num}</a></sup>`;
  }

  // Its number and place among the references to its note.
  override documentMark(node: AstNode): string {
    return `${String(node.props?.num ?? '')}.${String(node.props?.refIndex ?? '')}`;
  }
}
