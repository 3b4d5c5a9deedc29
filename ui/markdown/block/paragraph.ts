import { createNode, type AstNode } from '../ast';
import { BlockParser, type BlockParseContext, type ParseResult, type RenderContext } from '../parser';
import { CODE_INDENT, isIndentedLine, leadingSpaceCount, removeColumns } from '../columns';
import { isBlankLine } from '../common/text';

/** Paragraphs: opens on every line; only strong-break blocks end one. */
export class ParagraphParser extends BlockParser {
  constructor() {
    super('paragraph', false);
  }

  // A blank line ends a paragraph, it never starts one.
  override opensAtBlankLine(): boolean {
    return false;
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    // Most paragraphs are one line: their text is that line's slice. Lines that keep their
    // leading blanks need no list either: they stand in the document as a slice of it.
    let first: string | undefined;
    // The lines' texts once one of them lost leading blanks.
    let texts: string[] | undefined;
    let i = index;
    while (i < lines.length) {
      const line = lines[i];
      if (isBlankLine(line)) break;
      if (i === index) {
        const lead = leadingSpaceCount(line);
        first = line.slice(lead);
        if (lead !== 0) texts = [first];
      } else {
        const indented = isIndentedLine(line);
        if (!indented && ctx.canStrongBreak(lines, i)) break;
        const lead = indented ? -1 : leadingSpaceCount(line);
        if (!texts && lead !== 0) texts = lines.slice(index, i);
        if (texts) texts.push(indented ? removeColumns(line, CODE_INDENT) : line.slice(lead));
      }
      i++;
    }
    if (first === undefined) return null;
    let text = i === index + 1 ? first : texts ? texts.join('\n') : ctx.joinLines(lines, index, i);
    let end = text.length;
    while (end > 0 && (text[end - 1] === ' ' || text[end - 1] === '\t')) end--;
    if (end < text.length) text = text.slice(0, end);
    return { node: createNode('paragraph', i - index, undefined, ctx.parseInline(text)), nextIndex: i };
  }

  override inlineShell(node: AstNode): readonly [string, string] {
    return [`<p${this.sourceLineAttrs(node)}>`, '</p>'];
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const [open, close] = this.inlineShell(node);
    return `${open}${ctx.renderInline(node.children)}${close}`;
  }
}
