import { createNode, type AstNode } from '../../markdown/ast';
import { escapeHtml } from '../../markdown/common/text';
import { InlineParser, type ParseResult } from '../../markdown/parser';

const BADGE = /\[([^\]\n]+)\]/y;

/**
 * A bracketed label directly followed by "{": a badge. The brace block is left to the
 * attribute-list parser, which adds its attributes to the badge's element.
 */
export class BadgeParser extends InlineParser {
  constructor() {
    super('badge');
  }

  override canOpenAt(text: string, index: number): boolean {
    // "[[" belongs to front-matter variables
    return text[index] === '[' && text[index + 1] !== '[';
  }

  override parse(text: string, index: number): ParseResult | null {
    BADGE.lastIndex = index;
    const match = BADGE.exec(text);
    if (!match) return null;
    const label = match[1];
    // "[^" is a footnote reference
    if (label.startsWith('^')) return null;
    const brace = index + match[0].length;
    if (text[brace] !== '{') return null;
    return { node: createNode('badge', label.length + 2, label), nextIndex: brace };
  }

  override render(node: AstNode): string {
    return `<span class="dreva-badge">${escapeHtml(node.value ?? '')}</span>`;
  }
}
