import { createNode, type AstNode } from '../../markdown/ast';
import { escapeHtml } from '../../markdown/common/text';
import { InlineParser, type InlineParseContext, type ParseResult } from '../../markdown/parser';
import type { ParserStore } from '../../markdown/parser-store';

const LABEL_STOP = /[\]\n]/g;
const STOP_KEY = 'badge:stop';

interface LabelStop {
  from: number;
  at: number;
}

/**
 * The first "]" or line feed after index. Every "[" of a text asks, so the last answer is kept
 * per text: a run of "[" without "]" would otherwise rescan the rest of the line each time.
 */
function labelStop(text: string, index: number, cache: Map<string, unknown>): number {
  const known = cache.get(STOP_KEY) as LabelStop | undefined;
  if (known && index >= known.from && index < known.at) return known.at;
  LABEL_STOP.lastIndex = index + 1;
  const at = LABEL_STOP.exec(text)?.index ?? text.length;
  cache.set(STOP_KEY, { from: index, at });
  return at;
}

/**
 * A bracketed label directly followed by "{": a badge. The brace block is left to the
 * attribute-list parser, which adds its attributes to the badge's element.
 */
export class BadgeParser extends InlineParser {
  // The first "]{" at or after closeFrom in closeText, or -1: without one there is no badge, and
  // most texts with brackets have none, so they skip the label scan and its text cache.
  private closeText = '';
  // The store of the parse closeText was asked in: a text of another parse with the same length
  // was compared with it character by character at every "[" (the same paragraph parsed again).
  // Held weakly: the parser outlives the parse, and the store holds the whole tree.
  private closeStore: WeakRef<ParserStore> | null = null;
  private closeFrom = 0;
  private closeAt = -1;

  constructor() {
    super('badge');
  }

  private nextClose(text: string, from: number, ctx: InlineParseContext): number {
    if (
      ctx.store !== this.closeStore?.deref() ||
      text !== this.closeText ||
      from < this.closeFrom ||
      (this.closeAt >= 0 && from > this.closeAt)
    ) {
      if (this.closeStore?.deref() !== ctx.store) this.closeStore = new WeakRef(ctx.store);
      this.closeText = text;
      this.closeFrom = from;
      this.closeAt = text.indexOf(']{', from);
    }
    return this.closeAt;
  }

  override openingChars(): string {
    return '[';
  }

  override canOpenAt(text: string, index: number): boolean {
    // "[[" belongs to front-matter variables
    return text[index] === '[' && text[index + 1] !== '[';
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    if (text[index] !== '[' || this.nextClose(text, index + 1, ctx) < 0) return null;
    const close = labelStop(text, index, ctx.getTextCache(text));
    if (close <= index + 1 || text[close] !== ']') return null;
    const label = text.slice(index + 1, close);
    // "[^" is a footnote reference
    if (label.startsWith('^')) return null;
    if (text[close + 1] !== '{') return null;
    return { node: createNode('badge', label.length + 2, label), nextIndex: close + 1 };
  }

  override render(node: AstNode): string {
    return `<span class="dreva-badge">${escapeHtml(node.value ?? '')}</span>`;
  }
}
