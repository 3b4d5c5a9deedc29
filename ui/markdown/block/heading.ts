import type { AstNode } from '../ast';
import type { RenderContext } from '../parser';
import { escapeHtml } from '../common/text';

/** Syntax key that both heading forms read their options from. */
export const HEADING_SYNTAX_KEY = 'atx_heading';

/** h1-h6 with the slug as id when slugs are on; attrs (data-hash) follow the id. */
export function renderHeading(node: AstNode, ctx: RenderContext, slugOn: boolean, attrs: string): string {
  const raw = Number(node.props?.level);
  const level = Number.isInteger(raw) && raw >= 1 && raw <= 6 ? raw : 1;
  const id = slugOn ? ` id="${escapeHtml(node.props?.slug ?? '')}"` : '';
  return `<h${level}${id}${attrs}>${ctx.renderInline(node.children)}</h${level}>`;
}
