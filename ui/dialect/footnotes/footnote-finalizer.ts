import { createNode, type AstNode } from '../../markdown/ast';
import type { BlockParseContext } from '../../markdown/parser';
import type { ParserStore } from '../../markdown/parser-store';
import { TopMarks } from '../../markdown/top-marks';
import {
  FOOTNOTE_HOOK_KEY,
  FOOTNOTE_ITEMS_KEY,
  FOOTNOTE_REF_HOLDERS_KEY,
  FOOTNOTE_RENUMBERED_KEY,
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

/** The footnote references under some nodes in document order, a node before its children. */
function collectRefs(nodes: readonly AstNode[]): AstNode[] {
  const refs: AstNode[] = [];
  const stack: AstNode[] = [...nodes].reverse();
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (node.type === FOOTNOTE_REF_TYPE) refs.push(node);
    const children = node.children;
    if (children) for (let i = children.length - 1; i >= 0; i--) stack.push(children[i]);
  }
  return refs;
}

/** The top-level blocks that hold references, and their references; kept in the store across re-parses. */
class RefHolders {
  readonly refs = new WeakMap<AstNode, AstNode[]>();
  readonly marks: TopMarks;

  constructor(children: readonly AstNode[]) {
    this.marks = new TopMarks(children, (node) => this.refsOf(node).length > 0);
  }

  refsOf(node: AstNode): AstNode[] {
    let refs = this.refs.get(node);
    if (!refs) {
      refs = collectRefs([node]);
      this.refs.set(node, refs);
    }
    return refs;
  }
}

/** The blocks whose references the last numbering changed, with their child indexes. */
export function footnoteRenumbered(store: { get(key: string): unknown }): readonly [AstNode, number][] {
  const list = store.get(FOOTNOTE_RENUMBERED_KEY);
  return Array.isArray(list) ? (list as [AstNode, number][]) : [];
}

// After a re-parsed slice only the slice's blocks are searched for references: the rest are
// known from the numbering before.
function refHolders(root: AstNode, ctx: BlockParseContext): RefHolders {
  const children = root.children ?? [];
  const known = ctx.store.get(FOOTNOTE_REF_HOLDERS_KEY);
  if (known instanceof RefHolders && ctx.slice) {
    const { at, removed, inserted } = ctx.slice;
    known.marks.splice(at, removed, inserted);
    if (known.marks.matches(children)) return known;
  }
  const holders = new RefHolders(children);
  ctx.store.set(FOOTNOTE_REF_HOLDERS_KEY, holders);
  return holders;
}

/** Numbers the referenced notes by first reference and appends the synthesized section. */
export function footnoteFinalizer(root: AstNode, ctx: BlockParseContext): AstNode {
  const store = ctx.store;
  const numbers = new Map<string, { num: number; count: number }>();
  const holders = refHolders(root, ctx);
  // The blocks whose references show other numbers than before, with their child indexes.
  const renumbered: [AstNode, number][] = [];
  holders.marks.nodes.forEach((top, k) => {
    let moved = false;
    for (const ref of holders.refsOf(top)) {
      const props = (ref.props ??= {});
      const id = String(props.id ?? '');
      const before = `${String(props.num)}.${String(props.refIndex)}`;
      if (!store.has(footnoteKey(id))) {
        // A reference renumbered in place by a re-parse must not keep a number it no longer has.
        delete props.num;
        delete props.refIndex;
      } else {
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
      if (before !== `${String(props.num)}.${String(props.refIndex)}`) moved = true;
    }
    if (moved) renumbered.push([top, holders.marks.indexes[k]]);
  });
  store.set(FOOTNOTE_RENUMBERED_KEY, renumbered);
  // The section is only ever appended at the end.
  const children = (root.children ??= []);
  while (children.length > 0 && children[children.length - 1].props?.synthesized === true) children.pop();
  if (numbers.size === 0) return root;
  const items: FootnoteItem[] = [...numbers].map(([id, { num }]) => ({
    id,
    num,
    children: store.get<AstNode[]>(footnoteKey(id)) ?? [],
  }));
  store.set(FOOTNOTE_ITEMS_KEY, items);
  children.push(createNode(FOOTNOTES_TYPE, 0, undefined, undefined, { synthesized: true }));
  return root;
}

/** Registers the numbering finalizer once per store. */
export function ensureFootnoteFinalizer(store: ParserStore): void {
  if (store.has(FOOTNOTE_HOOK_KEY)) return;
  store.set(FOOTNOTE_HOOK_KEY, true);
  store.registerFinalizer(FOOTNOTES_FINALIZER, footnoteFinalizer);
}
