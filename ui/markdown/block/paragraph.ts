import { createNode, type AstNode } from '../ast';
import { BlockParser, type BlockParseContext, type ParseResult, type RenderContext } from '../parser';
import { CODE_INDENT, isIndentedLine, leadingSpaceCount, removeColumns } from '../columns';
import { isBlankLine } from '../common/text';

/** Paragraphs: opens on every line; only strong-break blocks end one. */
export class ParagraphParser extends BlockParser {
  constructor() {
    super('paragraph', false);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const texts: string[] = [];
    let i = index;
    while (i < lines.length) {
      const line = lines[i];
      if (isBlankLine(line)) break;
      if (i > index && !isIndentedLine(line) && ctx.canStrongBreak(lines, i)) break;
      if (i === index) texts.push(line.slice(leadingSpaceCount(line)));
      else if (isIndentedLine(line)) texts.push(removeColumns(line, CODE_INDENT));
      else texts.push(line.slice(leadingSpaceCount(line)));
      i++;
    }
    if (texts.length === 0) return null;
    let text = texts.join('\n');
    let end = text.length;
    while (end > 0 && (text[end - 1] === ' ' || text[end - 1] === '\t')) end--;
    text = text.slice(0, end);
    return { node: createNode('paragraph', i - index, undefined, ctx.parseInline(text)), nextIndex: i };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    return `<p${this.sourceLineAttrs(node)}>${ctx.renderInline(node.children)}</p>`;
  }
}
