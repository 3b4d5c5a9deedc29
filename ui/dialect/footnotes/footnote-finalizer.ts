import { createNode, type AstNode } from '../../markdown/ast';
import type { BlockParseContext } from '../../markdown/parser';
import type { ParserStore } from '../../markdown/parser-store';
import {
  FOOTNOTE_HOOK_KEY,
  FOOTNOTE_ITEMS_KEY,
  FOOTNOTE_REF_TYPE,
  FOOTNOTES_FINALIZER,
  FOOTNOTES_TYPE,
  footnoteKey,
} from './footnote-keys';

/** One numbered note, as the section renders it. */
export interface FootnoteItem {
  id: string;
  num: number;
  children: AstNode[];
}

/** The footnote references of a tree in document order, a node before its children; only children are walked. */
function collectRefs(root: AstNode): AstNode[] {
  const refs: AstNode[] = [];
  if (root.children) collectRefsOf(root.children, refs);
  return refs;
}

// Walks every node of a parse: leaves (most nodes) are only looked at, never stacked. The depth
// is bounded by the engine's nesting caps.
function collectRefsOf(nodes: readonly AstNode[], refs: AstNode[]): void {
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i];
    if (node.type === FOOTNOTE_REF_TYPE) refs.push(node);
    const children = node.children;
    if (children !== undefined && children.length > 0) collectRefsOf(children, refs);
  }
}

/** Numbers the referenced notes by first reference and appends the synthesized section. */
export function footnoteFinalizer(root: AstNode, ctx: BlockParseContext): AstNode {
  const store = ctx.store;
  const numbers = new Map<string, { num: number; count: number }>();
  for (const ref of collectRefs(root)) {
    const props = (ref.props ??= {});
    const id = String(props.id ?? '');
    if (!store.has(footnoteKey(id))) {
      // A reference renumbered in place by a re-parse must not keep a number it no longer has.
      delete props.num;
      delete props.refIndex;
      continue;
    }
    let entry = numbers.get(id);
    if (!entry) {
      entry = { num: numbers.size + 1, count: 0 };
      numbers.set(id, entry);
    }
    entry.count++;
    props.id = id;
    props.num = entry.num;
    props.refIndex = entry.count;
  }
  // Only this finalizer makes synthesized nodes, all of the section's type: testing the type
  // first spares reading the props of every block, whose shapes differ from parser to parser.
  const isOldSection = (child: AstNode): boolean =>
    child.type === FOOTNOTES_TYPE && child.props?.synthesized === true;
  const children = root.children ?? [];
  root.children = children.some(isOldSection) ? children.filter((child) => !isOldSection(child)) : children;
  if (numbers.size === 0) return root;
  const items: FootnoteItem[] = [...numbers].map(([id, { num }]) => ({
    id,
    num,
    children: store.get<AstNode[]>(footnoteKey(id)) ?? [],
  }));
  store.set(FOOTNOTE_ITEMS_KEY, items);
  root.children.push(createNode(FOOTNOTES_TYPE, 0, undefined, undefined, { synthesized: true }));
  return root;
}

/** Registers the numbering finalizer once per store. */
export function ensureFootnoteFinalizer(store: ParserStore): void {
  if (store.has(FOOTNOTE_HOOK_KEY)) return;
  store.set(FOOTNOTE_HOOK_KEY, true);
  store.registerFinalizer(FOOTNOTES_FINALIZER, footnoteFinalizer);
}
