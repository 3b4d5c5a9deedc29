import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { escapeHtml, trimBlankLines } from '../../markdown/common/text';
import { scanColonBlock } from '../fence/fence-scan';
import { fieldStatus, parseFieldDirectives, type FieldStatus } from './field-directives';

/** Opener of a field; the header is at most one word, the field's name. */
export const FIELD_OPENER = /^ {0,3}:::(?!:)\s+field(?:\s+(\S+))?\s*$/;

/** The tag each status shows. */
export const FIELD_TAGS: Readonly<Record<FieldStatus, string>> = {
  required: 'Required',
  deprecated: 'Deprecated',
  optional: 'Optional',
};

/** One field of an interface: name, type, default, status and a description. */
export class FieldParser extends BlockParser {
  constructor() {
    super('field');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return FIELD_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const block = scanColonBlock(lines, index, FIELD_OPENER);
    const name = block?.attrs.trim() ?? '';
    if (!block || name === '') return null;
    const { bodyLines, ...directives } = parseFieldDirectives(trimBlankLines(block.innerLines));
    const children = ctx.parseBlocks(trimBlankLines(bodyLines));
    return {
      node: createNode('field', block.nextIndex - index, undefined, children, { name, ...directives }),
      nextIndex: block.nextIndex,
    };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const props = node.props ?? {};
    const status = fieldStatus({ required: props.required === true, deprecated: props.deprecated === true });
    const fieldType = String(props.fieldType ?? '');
    const defaultValue = String(props.defaultValue ?? '');
    return [
      `<div class="dreva-field dreva-field--${status}"${this.sourceLineAttrs(node)}>`,
      '<div class="dreva-field__head">',
      '<div class="dreva-field__meta">',
      `<span class="dreva-field__name">${escapeHtml(props.name ?? '')}</span>`,
      `<span class="dreva-field__tag dreva-field__tag--${status}">${FIELD_TAGS[status]}</span>`,
      '</div>',
      fieldType !== '' ? `<span class="dreva-field__type"><code>${escapeHtml(fieldType)}</code></span>` : '',
      '</div>',
      defaultValue !== ''
        ? `<p class="dreva-field__default"><code>${escapeHtml(defaultValue)}</code></p>`
        : '',
      `<div class="dreva-field__description">${ctx.renderBlock(node.children)}</div>`,
      '</div>',
    ].join('');
  }
}
