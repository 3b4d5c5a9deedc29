import { createNode, type AstNode } from '../../markdown/ast';
import { isEscaped } from '../../markdown/common/text';
import { readAttrListAt } from '../../markdown/html/attr-list';
import {
  InlineParser,
  type InlineParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { findClosingMarker } from './delimited-scan';

const MARKER = '!!';
const CLICK_CLASS = /\bclass="([^"]*)"/;
const CLICK_WORD = /(?:^|[^A-Za-z0-9_])click(?:$|[^A-Za-z0-9_])/;

/** Whether an attribute block asks for the click-to-reveal form. */
function isClickForm(htmlAttrs: unknown): boolean {
  if (typeof htmlAttrs !== 'string') return false;
  if (htmlAttrs === 'click') return true;
  const cls = CLICK_CLASS.exec(htmlAttrs);
  return cls !== null && CLICK_WORD.test(cls[1]);
}

/** Hidden text between "!!" markers, revealed on hover or, with {click}, by a click. */
export class SpoilerParser extends InlineParser {
  constructor() {
    super('spoiler');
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
    if (close <= index + 2) return null;
    const content = text.slice(index + 2, close);
    let next = close + 2;
    const props: Record<string, unknown> = {};
    // the attribute block only chooses the form; a malformed one is left to the attribute-list parser
    const block = readAttrListAt(text, next, ctx.getTextCache(text));
    if (block.attr !== null) {
      props.htmlAttrs = block.attr;
      next = block.next;
    }
    return {
      node: createNode('spoiler', next - index, undefined, ctx.parseInline(content), props),
      nextIndex: next,
    };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const inner = ctx.renderInline(node.children);
    if (isClickForm(node.props?.htmlAttrs))
      return (
        '<label class="dreva-spoiler click"><input type="checkbox" class="dreva-spoiler__toggle" hidden>' +
        `<span class="dreva-spoiler__text">${inner}</span></label>`
      );
    return `<span class="dreva-spoiler">${inner}</span>`;
  }
}
