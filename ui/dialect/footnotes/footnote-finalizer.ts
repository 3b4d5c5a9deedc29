import { createNode, type AstNode } from '../../markdown/ast';
import type { BlockParseContext } from '../../markdown/parser';
import type { ParserStore } from '../../markdown/parser-store';
import { TopMarks } from '../../markdown/incremental/top-marks';
import { STORE_CONTENT_KEY } from '../../markdown/slugs';
import { ownDefinitions } from '../../markdown/block/list';
import {
  FOOTNOTE_HOOK_KEY,
  FOOTNOTE_DEF_TYPE,
  FOOTNOTE_ITEM_INDEX_KEY,
  FOOTNOTE_ITEMS_CHANGE_KEY,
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

const NO_REFS: readonly AstNode[] = [];

/** The footnote references under a node in document order, the node before its children. */
function collectRefs(node: AstNode): readonly AstNode[] {
  const refs: AstNode[] | null = node.type === FOOTNOTE_REF_TYPE ? [node] : null;
  const children = node.children;
  return (children !== undefined && children.length > 0 ? collectRefsOf(children, refs) : refs) ?? NO_REFS;
}

// Walks every node of a parse: leaves (most nodes) are only looked at, never stacked, and no
// list is made until a reference turns up. The depth is bounded by the engine's nesting caps.
function collectRefsOf(nodes: readonly AstNode[], found: AstNode[] | null): AstNode[] | null {
  let refs = found;
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i];
    if (node.type === FOOTNOTE_REF_TYPE) (refs ??= []).push(node);
    const children = node.children;
    if (children !== undefined && children.length > 0) refs = collectRefsOf(children, refs);
  }
  return refs;
}

/** The top-level blocks that hold references, and their references; kept in the store across re-parses. */
class RefHolders {
  // Only blocks that hold references: an entry for every block of a long document cost more
  // than walking the few blocks without one again when a re-parse asks about them.
  readonly refs = new WeakMap<AstNode, readonly AstNode[]>();
  readonly marks: TopMarks;
  /** Whether this record was made by the numbering that holds it now (not kept from before). */
  created = true;

  constructor() {
    // A new record knows no block yet: each is searched without asking the map first.
    this.marks = new TopMarks([], (node) => this.search(node).length > 0);
  }

  refsOf(node: AstNode): readonly AstNode[] {
    return this.refs.get(node) ?? this.search(node);
  }

  private search(node: AstNode): readonly AstNode[] {
    const refs = collectRefs(node);
    if (refs.length > 0) this.refs.set(node, refs);
    return refs;
  }
}

/** The list of notes before and after the last numbering, and the only positions where they differ. */
interface ItemsChange {
  from: readonly FootnoteItem[];
  to: readonly FootnoteItem[];
  at: readonly number[];
}

/**
 * The positions at which the last numbering replaced notes, when it turned the list `from` into
 * `to` and replaced no others; null when that is not known.
 */
export function footnoteItemsChangedAt(
  store: { get(key: string): unknown },
  from: unknown,
  to: unknown,
): readonly number[] | null {
  const change = store.get(FOOTNOTE_ITEMS_CHANGE_KEY) as ItemsChange | undefined;
  return change && change.from === from && change.to === to ? change.at : null;
}

// Runs steps to their end.
function atOnce<T>(steps: Generator<void, T, void>): T {
  let next = steps.next();
  while (!next.done) next = steps.next();
  return next.value;
}

// The list of notes, with their positions by content key for a re-parse that keeps the numbers;
// STEP notes a step.
// KEYS: the content key of each item, when known.
function* setItemsSteps(
  store: BlockParseContext['store'],
  items: FootnoteItem[],
  step: number,
  keys?: readonly string[],
): Generator<void, void, void> {
  const index = new Map<string, number>();
  for (let i = 0; i < items.length; i++) {
    index.set(keys ? keys[i] : footnoteKey(items[i].id), i);
    if ((i + 1) % step === 0) yield;
  }
  store.set(FOOTNOTE_ITEMS_KEY, items);
  store.set(FOOTNOTE_ITEM_INDEX_KEY, index);
}

function setItems(store: BlockParseContext['store'], items: FootnoteItem[]): void {
  atOnce(setItemsSteps(store, items, Infinity));
}

// The notes of the given content keys pointed at their new content, each in its place: only
// their positions are looked up, in the record of positions when it fits the list.
function renewNotes(store: BlockParseContext['store'], keys: readonly string[]): void {
  const items = store.get<FootnoteItem[]>(FOOTNOTE_ITEMS_KEY);
  if (!Array.isArray(items)) return;
  const positionsIn = (index: unknown): number[] | null => {
    if (!(index instanceof Map) || index.size !== items.length) return null;
    const found: number[] = [];
    for (const key of new Set(keys)) {
      const at = index.get(key) as number | undefined;
      // A note no reference numbers has no item.
      if (at === undefined) continue;
      if (footnoteKey(items[at]?.id ?? '') !== key) return null;
      found.push(at);
    }
    return found;
  };
  let positions = positionsIn(store.get(FOOTNOTE_ITEM_INDEX_KEY));
  if (!positions) {
    setItems(store, items);
    positions = positionsIn(store.get(FOOTNOTE_ITEM_INDEX_KEY));
  }
  const next = items.slice();
  const again = new Set(keys);
  const renew = (at: number) =>
    (next[at] = { ...next[at], children: store.get<AstNode[]>(footnoteKey(next[at].id)) ?? [] });
  if (positions) positions.forEach(renew);
  else next.forEach((item, at) => again.has(footnoteKey(item.id)) && renew(at));
  store.set(FOOTNOTE_ITEMS_KEY, next);
  if (positions) store.set(FOOTNOTE_ITEMS_CHANGE_KEY, { from: items, to: next, at: positions });
}

/** The blocks whose references the last numbering changed, with their child indexes. */
export function footnoteRenumbered(store: { get(key: string): unknown }): readonly [AstNode, number][] {
  const list = store.get(FOOTNOTE_RENUMBERED_KEY);
  return Array.isArray(list) ? (list as [AstNode, number][]) : [];
}

// After a re-parsed slice only the slice's blocks are searched for references: the rest are
// known from the numbering before. A new record searches STEP blocks a step.
function* refHolders(root: AstNode, ctx: BlockParseContext, step: number): Generator<void, RefHolders, void> {
  const children = root.children ?? [];
  const known = ctx.store.get(FOOTNOTE_REF_HOLDERS_KEY);
  if (known instanceof RefHolders && ctx.slice) {
    const { at, removed, inserted } = ctx.slice;
    known.marks.splice(at, removed, inserted);
    if (known.marks.matches(children)) {
      known.created = false;
      return known;
    }
  }
  const holders = new RefHolders();
  for (let from = 0; from < children.length; from += step) {
    holders.marks.extend(children, from, Math.min(children.length, from + step));
    if (from + step < children.length) yield;
  }
  ctx.store.set(FOOTNOTE_REF_HOLDERS_KEY, holders);
  return holders;
}

const LINK_DEFINITION_TYPE = 'linkReferenceDef';

// A re-parsed slice that holds no definition and the same references, in the same order, as the
// blocks it replaced leaves every number as it was: its references take over the old numbers.
function keepNumbers(root: AstNode, ctx: BlockParseContext, holders: RefHolders): boolean {
  const slice = ctx.slice;
  if (!slice || holders.created) return false;
  // The same notes defined by the slice's definitions before and after: only which labels are
  // defined decides numbers, not what the notes say.
  // A list's own definitions are those it read after its items; one deeper down is not known.
  const notes = (nodes: readonly AstNode[]): string[] | null => {
    const keys: string[] = [];
    const add = (n: AstNode): boolean => {
      if (n.props?.globalEffect !== true || n.type === LINK_DEFINITION_TYPE) return true;
      const read = ownDefinitions(n);
      if (read !== undefined) return read !== null && read.every((d) => add(d.node));
      const key = n.props[STORE_CONTENT_KEY];
      if (n.type !== FOOTNOTE_DEF_TYPE || typeof key !== 'string') return false;
      keys.push(key);
      return true;
    };
    return nodes.every(add) ? keys : null;
  };
  const removedNotes = notes(slice.removedNodes);
  const insertedNotes = notes(slice.inserted);
  if (!removedNotes || !insertedNotes || removedNotes.join('\n') !== insertedNotes.join('\n')) return false;
  // The notes parsed again: the list points at their new content.
  const items = ctx.store.get(FOOTNOTE_ITEMS_KEY);
  if (insertedNotes.length > 0) renewNotes(ctx.store, insertedNotes);
  else ctx.store.set(FOOTNOTE_ITEMS_CHANGE_KEY, { from: items, to: items, at: [] });
  const before = slice.removedNodes.flatMap((n) => holders.refsOf(n));
  const after = slice.inserted.flatMap((n) => holders.refsOf(n));
  if (before.length !== after.length) return false;
  if (before.some((ref, i) => ref.props?.id !== after[i].props?.id)) return false;
  after.forEach((ref, i) => {
    const old = before[i].props ?? {};
    const props = (ref.props ??= {});
    if (old.num !== undefined) props.num = old.num;
    if (old.refIndex !== undefined) props.refIndex = old.refIndex;
  });
  // The section is made again at the end, as the full numbering does, if there was one.
  const synthesized = (n: AstNode | undefined) => n?.props?.synthesized === true;
  const children = (root.children ??= []);
  let had = slice.removedNodes.some(synthesized);
  while (synthesized(children[children.length - 1])) {
    children.pop();
    had = true;
  }
  if (had) children.push(createNode(FOOTNOTES_TYPE, 0, undefined, undefined, { synthesized: true }));
  ctx.store.set(FOOTNOTE_RENUMBERED_KEY, []);
  return true;
}

/** Numbers the referenced notes by first reference and appends the synthesized section. */
export function footnoteFinalizer(root: AstNode, ctx: BlockParseContext): AstNode {
  return atOnce(footnoteFinalizerSteps(root, ctx, Infinity));
}

/**
 * `footnoteFinalizer` in steps that each look at about STEP top-level blocks, or number or list
 * about STEP notes; for 50,000 notes the whole took a second in WebKit.
 */
export function* footnoteFinalizerSteps(
  root: AstNode,
  ctx: BlockParseContext,
  step: number,
): Generator<void, AstNode, void> {
  const store = ctx.store;
  store.delete(FOOTNOTE_ITEMS_CHANGE_KEY);
  // Each label's content key is made and looked up once: a key made afresh is hashed afresh,
  // three times over for each of 50,000 notes.
  const numbers = new Map<string, { num: number; count: number; key: string }>();
  const undefinedLabels = new Set<string>();
  const holders = yield* refHolders(root, ctx, step);
  if (keepNumbers(root, ctx, holders)) return root;
  // The blocks whose references show other numbers than before, with their child indexes.
  const renumbered: [AstNode, number][] = [];
  const tops = holders.marks.nodes;
  for (let k = 0; k < tops.length; k++) {
    if (k > 0 && k % step === 0) yield;
    const top = tops[k];
    let moved = false;
    for (const ref of holders.refsOf(top)) {
      const props = (ref.props ??= {});
      const id = String(props.id ?? '');
      const num = props.num;
      const refIndex = props.refIndex;
      let entry = numbers.get(id);
      if (!entry && !undefinedLabels.has(id)) {
        const key = footnoteKey(id);
        if (store.has(key)) {
          entry = { num: numbers.size + 1, count: 0, key };
          numbers.set(id, entry);
        } else undefinedLabels.add(id);
      }
      if (!entry) {
        // A reference renumbered in place by a re-parse must not keep a number it no longer has.
        delete props.num;
        delete props.refIndex;
      } else {
        entry.count++;
        props.id = id;
        props.num = entry.num;
        props.refIndex = entry.count;
      }
      if (num !== props.num || refIndex !== props.refIndex) moved = true;
    }
    if (moved) renumbered.push([top, holders.marks.indexes[k]]);
  }
  store.set(FOOTNOTE_RENUMBERED_KEY, renumbered);
  // The section is only ever appended at the end.
  const children = (root.children ??= []);
  while (children.length > 0 && children[children.length - 1].props?.synthesized === true) children.pop();
  if (numbers.size === 0) return root;
  // The list of the numbering before stays when no note changed: a re-parse then makes none.
  const known = store.get<FootnoteItem[]>(FOOTNOTE_ITEMS_KEY);
  let same = Array.isArray(known) && known.length === numbers.size;
  const items: FootnoteItem[] = [];
  const keys: string[] = [];
  for (const [id, { num, key }] of numbers) {
    if (items.length > 0 && items.length % step === 0) yield;
    keys.push(key);
    const children = store.get<AstNode[]>(key) ?? [];
    const old = same ? known![items.length] : undefined;
    if (!old || old.id !== id || old.num !== num || old.children !== children) same = false;
    items.push(old && same ? old : { id, num, children });
  }
  if (same) {
    store.set(FOOTNOTE_ITEMS_CHANGE_KEY, { from: known, to: known, at: [] });
  } else {
    yield* setItemsSteps(store, items, step, keys);
    store.delete(FOOTNOTE_ITEMS_CHANGE_KEY);
  }
  children.push(createNode(FOOTNOTES_TYPE, 0, undefined, undefined, { synthesized: true }));
  return root;
}

/** Registers the numbering finalizer once per store. */
export function ensureFootnoteFinalizer(store: ParserStore): void {
  if (store.has(FOOTNOTE_HOOK_KEY)) return;
  store.set(FOOTNOTE_HOOK_KEY, true);
  store.registerFinalizer(FOOTNOTES_FINALIZER, footnoteFinalizer, footnoteFinalizerSteps);
}
