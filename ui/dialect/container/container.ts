import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { escapeHtml, trimBlankLines } from '../../markdown/common/text';
import { resolveContainerKind } from '../fence/container-aliases';
import { GENERIC_BOX_OPENER } from '../fence/fence-lines';
import { scanContainerBody } from '../fence/fence-scan';

/** Box kinds that render as alignment boxes. */
export const ALIGNMENT_KINDS: ReadonlySet<string> = new Set(['left', 'center', 'right', 'justify']);
/** Box kinds that render as callout boxes under their own name; any other kind is a note. */
export const CALLOUT_KINDS: ReadonlySet<string> = new Set([
  'note',
  'tip',
  'important',
  'warning',
  'caution',
  'danger',
  'info',
]);
/** The callout kind of a box whose kind is unknown. */
export const FALLBACK_CALLOUT_KIND = 'note';

/** A generic box's header: its resolved kind and its title. */
export interface ContainerHeader {
  containerType: string;
  title: string;
}

/** Reads a box header: the first word (an alias or a kind, lower-cased) and the rest as title. */
export function parseContainerHeader(text: string): ContainerHeader | null {
  const header = text.trim();
  if (header === '') return null;
  const space = header.search(/\s/);
  const word = space < 0 ? header : header.slice(0, space);
  const title = space < 0 ? '' : header.slice(space).trim();
  return { containerType: resolveContainerKind(word), title };
}

/** The generic ":::" box: callouts, alignment boxes, and every named block whose own parser declined. */
export class ContainerParser extends BlockParser {
  constructor() {
    super('container');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return GENERIC_BOX_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const opener = GENERIC_BOX_OPENER.exec(lines[index]);
    const header = opener && parseContainerHeader(opener[1]);
    if (!header) return null;
    const body = scanContainerBody(lines, index + 1);
    const children = ctx.parseBlocks(trimBlankLines(body.innerLines));
    const titleNodes = header.title === '' ? [] : ctx.parseInline(header.title);
    const node = createNode('container', body.nextIndex - index, undefined, children, {
      containerType: header.containerType,
      title: header.title,
      titleNodes,
    });
    return { node, nextIndex: body.nextIndex };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const kind = String(node.props?.containerType ?? '');
    const family = ALIGNMENT_KINDS.has(kind) ? 'dreva-align' : 'dreva-alert';
    const shown = family === 'dreva-align' || CALLOUT_KINDS.has(kind) ? kind : FALLBACK_CALLOUT_KIND;
    const parts = [`<div class="${family} ${family}--${escapeHtml(shown)}"${this.sourceLineAttrs(node)}>`];
    if (node.props?.title) {
      parts.push(`<p class="${family}__title">${ctx.renderInline(node.props.titleNodes as AstNode[])}</p>`);
    }
    const body = ctx.renderBlock(node.children);
    if (body !== '') parts.push(body);
    parts.push('</div>');
    return parts.join('\n');
  }
}
