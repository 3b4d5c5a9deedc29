import type { AstNode } from '../markdown/ast';
import { decodeEntities } from '../markdown/common/url';
import { headingNodeTypes } from '../markdown/slugs';
import type { TocItem } from '../core/events';
import type { PreviewRenderContext } from './engine-contract';

export type { TocItem };

const BR_TAG = /\s*<br\s*\/?>/gi;
const ANY_TAG = /<[^>]*>/g;
const WHITESPACE_RUN = /\s+/g;

/** The plain text of a heading's HTML: tags gone, references decoded, white space collapsed. */
export function headingPlainText(html: string): string {
  const noTags = html.replace(BR_TAG, ' ').replace(ANY_TAG, '');
  // Decoding after the tags are gone keeps an encoded "<" as text.
  return decodeEntities(noTags).replace(WHITESPACE_RUN, ' ').trim();
}

/** A heading's text as the outline shows it; `texts` remembers it per node. */
export function headingText(
  node: AstNode,
  ctx: PreviewRenderContext,
  texts?: WeakMap<AstNode, string>,
): string {
  let text = texts?.get(node);
  if (text === undefined) {
    text = headingPlainText(ctx.renderInline(node.children));
    texts?.set(node, text);
  }
  return text;
}

/**
 * One outline entry per heading that is a direct child of the root, in document order. `texts`
 * remembers each heading node's text across calls.
 */
export function collectHeadings(
  root: AstNode,
  ctx: PreviewRenderContext,
  texts?: WeakMap<AstNode, string>,
): TocItem[] {
  const items: TocItem[] = [];
  for (const node of root.children ?? []) {
    if (!headingNodeTypes.has(node.type)) continue;
    const level = Number(node.props?.level ?? 1);
    const slug = node.props?.slug;
    const text = headingText(node, ctx, texts);
    items.push({
      level: Number.isFinite(level) ? level : 1,
      text,
      id: typeof slug === 'string' ? slug : '',
      children: [],
    });
  }
  return items;
}

/** The outline as a tree: each heading under the nearest earlier heading of a lower level. */
export function buildTocTree(
  root: AstNode,
  ctx: PreviewRenderContext,
  texts?: WeakMap<AstNode, string>,
): TocItem[] {
  const top: TocItem[] = [];
  const stack: TocItem[] = [];
  for (const item of collectHeadings(root, ctx, texts)) {
    while (stack.length > 0 && stack[stack.length - 1].level >= item.level) stack.pop();
    if (stack.length === 0) top.push(item);
    else stack[stack.length - 1].children.push(item);
    stack.push(item);
  }
  return top;
}
