import { decodeEntities, headingNodeTypes, type AstNode } from '../markdown';
import type { TocItem } from '../core/events';
import type { PreviewRenderContext } from './engine-contract';

export type { TocItem };

const BR_TAG = /\s*<br\s*\/?>/gi;
const ANY_TAG = /<[^>]*>/g;
const WHITESPACE_RUN = /\s+/g;
// White space that collapsing changes: a run of two, or one that is not a space.
const UNCOLLAPSED = /\s\s|[^\S ]/;

/** The plain text of a heading's HTML: tags gone, references decoded, white space collapsed. */
export function headingPlainText(html: string): string {
  const noTags = html.replace(BR_TAG, ' ').replace(ANY_TAG, '');
  // Decoding after the tags are gone keeps an encoded "<" as text.
  const text = decodeEntities(noTags);
  // Most headings have single spaces only, which the collapse would copy unchanged.
  return (UNCOLLAPSED.test(text) ? text.replace(WHITESPACE_RUN, ' ') : text).trim();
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

/** The outline entry of a heading node, without children. */
export function tocItemOf(
  node: AstNode,
  ctx: PreviewRenderContext,
  texts?: WeakMap<AstNode, string>,
): TocItem {
  const level = Number(node.props?.level ?? 1);
  const slug = node.props?.slug;
  return {
    level: Number.isFinite(level) ? level : 1,
    text: headingText(node, ctx, texts),
    id: typeof slug === 'string' ? slug : '',
    children: [],
  };
}

/**
 * One outline entry per heading that is a direct child of the root, in document order. `texts`
 * remembers each heading node's text across calls; `made` hears each entry with its node.
 */
export function collectHeadings(
  root: AstNode,
  ctx: PreviewRenderContext,
  texts?: WeakMap<AstNode, string>,
  made?: (node: AstNode, item: TocItem) => void,
): TocItem[] {
  const items: TocItem[] = [];
  for (const node of root.children ?? []) {
    if (!headingNodeTypes.has(node.type)) continue;
    const item = tocItemOf(node, ctx, texts);
    made?.(node, item);
    items.push(item);
  }
  return items;
}

/** The outline as a tree: each heading under the nearest earlier heading of a lower level. */
export function buildTocTree(
  root: AstNode,
  ctx: PreviewRenderContext,
  texts?: WeakMap<AstNode, string>,
  made?: (node: AstNode, item: TocItem) => void,
): TocItem[] {
  const top: TocItem[] = [];
  const stack: TocItem[] = [];
  for (const item of collectHeadings(root, ctx, texts, made)) {
    while (stack.length > 0 && stack[stack.length - 1].level >= item.level) stack.pop();
    if (stack.length === 0) top.push(item);
    else stack[stack.length - 1].children.push(item);
    stack.push(item);
  }
  return top;
}

/** Where an entry stands in an outline: its parent (null at the top) and its index there. */
export interface TocPlace {
  parent: TocItem | null;
  index: number;
}

/** The place of every entry of an outline, and the heading node of each. */
export class TocPlaces {
  readonly places = new WeakMap<TocItem, TocPlace>();
  readonly nodes = new WeakMap<TocItem, AstNode>();
  readonly items = new WeakMap<AstNode, TocItem>();

  constructor(top: readonly TocItem[]) {
    const placeAll = (parent: TocItem | null, list: readonly TocItem[]) =>
      list.forEach((item, index) => {
        this.places.set(item, { parent, index });
        placeAll(item, item.children);
      });
    placeAll(null, top);
  }

  /** Notes an entry's heading node. */
  note(node: AstNode, item: TocItem): void {
    this.nodes.set(item, node);
    this.items.set(node, item);
  }

  /**
   * The outline with one entry replaced by another of the same level and place (its children
   * kept): entries on the path to it are copied, every other entry is shared. Null when the
   * entry is not in this record.
   */
  replace(top: readonly TocItem[], old: TocItem, fresh: TocItem): TocItem[] | null {
    const place = this.places.get(old);
    if (!place) return null;
    const node = this.nodes.get(old);
    if (node) this.note(node, fresh);
    // The children are shared: only their parent is another object now.
    fresh.children.forEach((item, index) => this.places.set(item, { parent: fresh, index }));
    this.places.set(fresh, place);
    if (!place.parent) {
      const next = top.slice();
      next[place.index] = fresh;
      return next;
    }
    const parent = place.parent;
    const children = parent.children.slice();
    children[place.index] = fresh;
    return this.replace(top, parent, { ...parent, children });
  }
}
