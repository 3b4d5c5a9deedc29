import { createNode, type AstNode } from '../ast';
import { columnWidth, isIndentedLine, removeColumns, stripCodeIndent } from '../columns';
import { escapeHtml, isBlankLine } from '../common/text';
import { BlockParser, type BlockParseContext, type ParseResult } from '../parser';
import { lineBeforeStrongBreaks } from './previous-line';

const CODE_INDENT = 4;

/** Code blocks indented by four columns. */
export class IndentedCodeParser extends BlockParser {
  constructor() {
    super('indented-code', true);
  }

  // Blank lines only continue a code block.
  override opensAtBlankLine(): boolean {
    return false;
  }

  override canOpenAt(lines: readonly string[], index: number, ctx: BlockParseContext): boolean {
    const line = lines[index];
    if (isBlankLine(line) || !isIndentedLine(line)) return false;
    // It never interrupts a paragraph.
    const previous = ctx.previousLine(lines, index);
    return previous === undefined || isBlankLine(previous) || lineBeforeStrongBreaks(ctx, lines, index);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    if (!this.canOpenAt(lines, index, ctx)) return null;
    const content: string[] = [];
    let pending = 0;
    let i = index;
    let end = index;
    for (; i < lines.length; i++) {
      const line = lines[i];
      const blank = isBlankLine(line);
      if (isIndentedLine(line)) {
        end = i + 1;
        if (blank && columnWidth(line) === CODE_INDENT) continue;
        for (; pending > 0; pending--) content.push('');
        content.push(blank ? removeColumns(line, CODE_INDENT) : stripCodeIndent(line));
      } else if (blank) {
        pending++;
      } else {
        break;
      }
    }
    // Blank lines after the last code line are not part of the block.
    const node = createNode('indented-code', end - index, undefined, [], {
      content: content.join('\n'),
      lang: '',
    });
    return { node, nextIndex: end };
  }

  override render(node: AstNode): string {
    const content = String(node.props?.content ?? '');
    return `<pre${this.sourceLineAttrs(node)}><code>${escapeHtml(content)}${content === '' ? '' : '\n'}</code></pre>`;
  }
}
