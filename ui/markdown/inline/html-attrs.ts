import { createNode, type AstNode } from '../ast';
import { escapeHtml, isEscaped, trimWhitespace } from '../common/text';
import { findClosingBraceCached, parseAttrList } from '../html/attr-list';
import { keptAttributes, writeStartTag } from '../html/sanitize';
import { tokenizeHtml, type HtmlAttribute } from '../html/tokenizer';
import {
  InlineParser,
  type InlineParseContext,
  type ParseResult,
  type RenderAccumulator,
  type RenderContext,
} from '../parser';

/**
 * Whether an attribute list has an element to go to: the sibling before it begins with an
 * opening tag, or is a list that went to one (a second list after a first stays without effect).
 * After text, at the start or after markup that is no element, the list is the text it was
 * written as.
 */
function followsElement(acc: RenderAccumulator): boolean {
  if (acc.html === '') return acc.previous?.type === 'html_attrs';
  return tokenizeHtml(acc.html)[0]?.kind === 'startTag';
}

/** "{.class #id name=value}": attributes added to the element written just before. */
export class HtmlAttrsParser extends InlineParser {
  constructor() {
    super('html_attrs', true);
  }

  override openingChars(): string {
    return '{';
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '{';
  }

  override parse(text: string, index: number, ctx?: InlineParseContext): ParseResult | null {
    if (text[index] !== '{' || isEscaped(text, index)) return null;
    const close = findClosingBraceCached(text, index, ctx?.getTextCache(text));
    if (close < 0) return { node: createNode('text', 1, '{'), nextIndex: index + 1 };
    const source = text.slice(index, close + 1);
    const inner = trimWhitespace(text.slice(index + 1, close));
    if (inner === '') return { node: createNode('text', source.length, source), nextIndex: close + 1 };
    const attrs = parseAttrList(inner);
    if (attrs === null) return { node: createNode('text', source.length, source), nextIndex: close + 1 };
    return {
      node: createNode('html_attrs', source.length, source, undefined, { attrs }),
      nextIndex: close + 1,
    };
  }

  override render(node: AstNode, ctx: RenderContext, acc: RenderAccumulator = { html: '' }): string {
    if (!followsElement(acc)) return escapeHtml(node.value ?? '');
    acc.html = this.transformPrev(acc.html, node, ctx);
    return '';
  }

  /** The previous sibling's HTML with the attributes merged into its first tag. */
  transformPrev(prev: string, node: AstNode, _ctx?: RenderContext): string {
    const attrs = String(node.props?.attrs ?? '');
    if (attrs === '' || prev === '' || !prev.startsWith('<')) return prev;
    // Only an opening tag takes attributes, and it ends at its first ">" outside quotes:
    // written into a comment, or before a quoted ">", they would turn the rest of the
    // sibling's markup, sanitised as attribute text, into live tags.
    const first = tokenizeHtml(prev)[0];
    if (first?.kind !== 'startTag') return prev;
    const added = tokenizeHtml(`<x ${attrs}>`)[0];
    if (added?.kind !== 'startTag') return prev;
    // The tag is written again from its attributes, which pass the rules of raw HTML as a whole:
    // a list may complete what is harmless alone (an animate element's target and values).
    const kept = keptAttributes(first.name, mergeAttributes(first.attrs, added.attrs));
    if (kept === null) return prev;
    return writeStartTag(first, kept) + prev.slice(first.raw.length);
  }
}

/** The tag's attributes, then the list's; the list's classes join the tag's own class attribute. */
function mergeAttributes(own: HtmlAttribute[], added: HtmlAttribute[]): HtmlAttribute[] {
  const ownClass = own.findIndex((attr) => attr.name === 'class');
  const addedClass = added.find((attr) => attr.name === 'class');
  if (ownClass < 0 || !addedClass) return [...own, ...added];
  const value = `${own[ownClass].value} ${addedClass.value}`.trim();
  const merged = own.slice();
  merged[ownClass] = { name: 'class', value, raw: `class="${escapeHtml(value)}"` };
  return [...merged, ...added.filter((attr) => attr !== addedClass)];
}
