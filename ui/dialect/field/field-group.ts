import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { trimBlankLines } from '../../markdown/common/text';
import { scanDoubleColonBlock } from '../fence/fence-scan';

/** Opener of a field group (four colons); it takes no header. */
export const FIELD_GROUP_OPENER = /^ {0,3}::::(?!:)\s+field-group\s*$/;

/** A group of fields; anything else in its body is dropped. */
export class FieldGroupParser extends BlockParser {
  constructor() {
    super('field_group');
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return FIELD_GROUP_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const block = scanDoubleColonBlock(lines, index, FIELD_GROUP_OPENER);
    if (!block) return null;
    const fields = ctx.parseBlocks(trimBlankLines(block.innerLines)).filter((node) => node.type === 'field');
    if (fields.length === 0) return null;
    return {
      node: createNode('field_group', block.nextIndex - index, undefined, fields),
      nextIndex: block.nextIndex,
    };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const fields = (node.children ?? []).map((field) => ctx.renderBlock([field]));
    return `<div class="dreva-field-group"${this.sourceLineAttrs(node)}>${fields.join('')}</div>`;
  }
}
