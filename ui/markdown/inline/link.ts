import { createNode, type AstNode } from '../ast';
import { escapeHtml, isEscaped } from '../common/text';
import { isSafeUrl, renderLinkHtml } from '../common/url';
import {
  InlineParser,
  type InlineParseContext,
  type InlineShape,
  type ParseResult,
  type RenderContext,
} from '../parser';
import type { ParserStore } from '../parser-store';
import { containsLink, findLinkTextEnd, nestsTooDeep, scanLabelEnd } from './link-brackets';
import { parseInlineLinkTail, scanLiteralLinkTail } from './link-destination';
import {
  lookupReference,
  referenceCandidates,
  referenceWindowEnd,
  renderReferenceWindow,
  type ReferenceCandidate,
} from './link-reference';

/** Whether "[" at i may open a link: not the "[" of an unescaped "![". */
export function opensLinkBracket(text: string, i: number): boolean {
  return text[i] === '[' && !(i > 0 && text[i - 1] === '!' && !isEscaped(text, i - 1));
}

/** Inline links, reference links in the full and collapsed forms, and literal broken links. */
export class LinkParser extends InlineParser {
  constructor() {
    super('link', true);
  }

  override openingChars(): string {
    return '[';
  }

  override canOpenAt(text: string, index: number): boolean {
    return opensLinkBracket(text, index);
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (!opensLinkBracket(text, index)) return null;
    const done = (node: AstNode): ParseResult => ({ node, nextIndex: index + node.length });
    const cache = ctx.getTextCache(text);
    const r = findLinkTextEnd(text, index + 1, cache);
    if (r < 0) return null;
    const after = text[r + 1];
    if (after !== '(' && after !== '[') return null;
    if (nestsTooDeep(text, index, r, cache)) return null;
    const children = ctx.parseInline(text.slice(index + 1, r));
    // Links do not nest.
    if (containsLink(children)) return null;
    if (after === '(') {
      const tail = parseInlineLinkTail(text, r + 1, cache);
      if (tail) return done(this.createInlineLinkNode(index, tail.next, tail.href, tail.title, children));
      const end = scanLiteralLinkTail(text, r + 1, cache);
      if (end < 0) return null;
      const value = text.slice(index, end);
      return done(createNode('link', end - index, value, undefined, { literal: true }));
    }
    const labelEnd = scanLabelEnd(text, r + 2);
    if (labelEnd < 0) return null;
    const windowEnd = referenceWindowEnd(text, index, cache);
    const window = text.slice(index, windowEnd);
    const node = createNode('link', windowEnd - index, text.slice(index, labelEnd + 1), children, {
      refWindow: window,
      refCandidates: referenceCandidates(window, ctx),
    });
    return done(node);
  }

  /** The inline form of a link, consuming start to next. */
  createInlineLinkNode(
    start: number,
    next: number,
    href: string,
    title: string,
    children: AstNode[],
  ): AstNode {
    return createNode('link', next - start, undefined, children, { href, title });
  }

  // A reference shows a link of its plain text, or its source as text, by what the store
  // defines: a paragraph of 100,000 of them kept none of its children on a key.
  override shape(node: AstNode, store?: ParserStore): InlineShape | null {
    const window = node.props?.refWindow;
    if (!store || typeof window !== 'string' || window === '') return null;
    for (const c of (node.props?.refCandidates ?? []) as ReferenceCandidate[]) {
      const ref = lookupReference(store, c.refKey);
      if (!ref) continue;
      if (c.offset !== 0 || c.end !== window.length || !isSafeUrl(ref.href)) return null;
      for (const child of c.children) if (child.type !== 'text') return null;
      return 'element';
    }
    return 'text';
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const props = node.props ?? {};
    if (props.literal === true) return escapeHtml(node.value ?? '');
    if (typeof props.refWindow === 'string') {
      return renderReferenceWindow(props.refWindow, (props.refCandidates ?? []) as ReferenceCandidate[], ctx);
    }
    return renderLinkHtml(
      String(props.href ?? ''),
      ctx.renderInline(node.children),
      String(props.title ?? ''),
    );
  }
}
