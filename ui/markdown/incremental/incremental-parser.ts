import type { AstNode } from '../ast';
import { assignSlugsFor, createParseSet, slugsOn, type ParseSet } from '../parse-set';
import { ParserStore } from '../parser-store';
import type { ParserRegistry } from '../registry';
import { headingsOf, parentBase, reassignSlugFamilies, type SlugBaseCache } from '../slugs';
import { spliceList, TopMarks } from './top-marks';
import { splitLines } from '../split-lines';

/** The ids of the unchanged top-level blocks around a re-parsed slice ("" for none). */
export interface HashRange {
  prevHash: string;
  nextHash: string;
  /**
   * The document line just before the slice, when prevHash is given: parsers whose first-line
   * rules look at the previous line see it as the whole document would show it.
   */
  previousLine?: string;
  /** Where the caller last saw the two blocks among the root's children; checked, then used. */
  prevIndex?: number;
  nextIndex?: number;
}

/** A slice's top-level blocks as parsed, with the parse set that parsed them. */
export interface ParsedSlice {
  blocks: AstNode[];
  set: ParseSet;
}

/** Kind of change an incremental parse made. */
export type IncrementalOp = 'create' | 'update' | 'delete';

/** What an incremental parse did: the new blocks, or the removed ones for "delete". */
export interface IncrementalResult {
  type: IncrementalOp;
  nodes: AstNode[];
  /** A heading outside the slice got another slug. */
  slugsChangedOutside: boolean;
  /** Child indexes of the top-level blocks outside the slice whose headings got another slug. */
  slugChangedAt: number[];
  /** Child index of the first new block; the old blocks from there on were `removed`. */
  at: number;
  /** The old blocks between the two unchanged ones (the same as `nodes` for "delete"). */
  removed: AstNode[];
}

/** The root's children cut around the re-parsed slice. */
export interface Partition {
  before: AstNode[];
  middle: AstNode[];
  after: AstNode[];
}

/** Message prefix of the error for a prevHash that names no top-level block. */
export const PREV_HASH_NOT_FOUND = 'partitionAstByHash: prevHash not found: ';
/** Message prefix of the error for a nextHash that names no top-level block. */
export const NEXT_HASH_NOT_FOUND = 'partitionAstByHash: nextHash not found: ';
/** Message prefix of the error for a range whose ends are out of order. */
export const INVALID_RANGE = 'partitionAstByHash: invalid range prevIdx=';

/** Index of the first child whose id is hash, or -1. */
export function findBlockIndexByHash(children: readonly AstNode[], hash: string): number {
  for (let i = 0; i < children.length; i++) if (children[i].props?.id === hash) return i;
  return -1;
}

/** Cuts the children around the two unchanged blocks; raises when they are not found in order. */
export function partitionAstByHash(
  children: readonly AstNode[],
  prevHash: string,
  nextHash: string,
): Partition {
  if (!prevHash && !nextHash) return { before: [], middle: [...children], after: [] };
  const prevIdx = prevHash ? findBlockIndexByHash(children, prevHash) : -1;
  const nextIdx = nextHash ? findBlockIndexByHash(children, nextHash) : -1;
  if (prevHash && prevIdx < 0) throw new Error(PREV_HASH_NOT_FOUND + prevHash);
  if (nextHash && nextIdx < 0) throw new Error(NEXT_HASH_NOT_FOUND + nextHash);
  if (prevHash && nextHash && prevIdx >= nextIdx)
    throw new Error(`${INVALID_RANGE}${prevIdx} nextIdx=${nextIdx}`);
  if (!prevHash) return { before: [], middle: children.slice(0, nextIdx), after: children.slice(nextIdx) };
  if (!nextHash)
    return { before: children.slice(0, prevIdx + 1), middle: children.slice(prevIdx + 1), after: [] };
  return {
    before: children.slice(0, prevIdx + 1),
    middle: children.slice(prevIdx + 1, nextIdx),
    after: children.slice(nextIdx),
  };
}

/** "delete" for empty input, "create" when nothing lay between, else "update". */
export function detectOp(inputEmpty: boolean, middleCount: number): IncrementalOp {
  if (inputEmpty) return 'delete';
  return middleCount === 0 ? 'create' : 'update';
}

/** Sum of the children's lengths, negatives counting 0. */
export function sumChildrenLineLength(children: readonly AstNode[] | undefined): number {
  let sum = 0;
  for (const child of children ?? []) sum += child.length > 0 ? child.length : 0;
  return sum;
}

/** The store entries a node carries into a re-parse (a record, never a list). */
export function readParserStorePayload(node: AstNode): Record<string, unknown> | undefined {
  const payload = node.props?.parserStore;
  if (payload && typeof payload === 'object' && !Array.isArray(payload))
    return payload as Record<string, unknown>;
  return undefined;
}

/** Copies every node's payload into the store where the store lacks the key. */
export function applyParserStoreFromNodes(nodes: readonly AstNode[], store: ParserStore): void {
  for (const node of nodes) {
    const payload = readParserStorePayload(node);
    if (!payload) continue;
    for (const [key, value] of Object.entries(payload)) if (!store.has(key)) store.set(key, value);
  }
}

/** Rebuilds the fresh store: its own entries, then node payloads, then (for a slice) the old store. */
export function syncParserStoreFromAst(
  root: AstNode,
  merged: readonly AstNode[],
  store: ParserStore,
  wholeDocument: boolean,
): void {
  applyParserStoreFromNodes(merged, store);
  if (wholeDocument) return;
  const old = root.props?.store;
  if (!(old instanceof ParserStore)) return;
  for (const [key, value] of old.getAll()) if (!store.has(key)) store.set(key, value);
  for (const [name, finalizer] of old.getAllFinalizers()) store.registerFinalizer(name, finalizer);
}

/** Re-parses one slice of a document into its existing tree. */
export class IncrementalParser {
  /** bases lets a transformer keep slug bases between its parses. */
  constructor(
    private readonly registry: ParserRegistry,
    private readonly bases?: SlugBaseCache,
  ) {}

  /**
   * Replaces the blocks between the two unchanged ones by the parse of input; root changes in
   * place. `parsed`, when given, is that parse already made (input's blocks and their parse set),
   * taken instead of a parse of its own.
   */
  parse(
    root: AstNode,
    input: string | readonly string[],
    range: HashRange,
    parsed?: ParsedSlice,
  ): IncrementalResult {
    const inputEmpty = typeof input === 'string' ? input === '' : input.length === 0;
    const children = root.children ?? [];
    const wholeDocument = !range.prevHash && !range.nextHash;
    const { at, end } = locateMiddle(children, range);
    const middle = children.slice(at, end);
    const op = detectOp(inputEmpty, middle.length);
    const startsDocument = !range.prevHash;
    const { store, blockParser } =
      parsed?.set ??
      createParseSet(this.registry, {
        startsDocument,
        previousLine: startsDocument ? undefined : range.previousLine,
      });
    const lines = () => (typeof input === 'string' ? splitLines(input) : input);
    const fresh = op === 'delete' ? [] : (parsed?.blocks ?? blockParser.parseBlocks(lines()));
    const oldStore = root.props?.store;
    if (wholeDocument || !(oldStore instanceof ParserStore)) {
      const merged = [...children.slice(0, at), ...fresh, ...children.slice(end)];
      syncParserStoreFromAst(root, merged, store, wholeDocument);
      root.children = merged;
      const finalized = store.finalize(root, blockParser.ctx);
      if (finalized !== root) Object.assign(root, finalized);
      root.length = sumChildrenLineLength(root.children);
      root.props = { store };
      this.bases?.holders.delete(root);
      const slugChanged = assignSlugsFor(this.registry, root, store, new Set(fresh), this.bases);
      return this.result(op, fresh, middle, at, slugChanged);
    }
    // The old store stays the root's: the slice's entries go into it, so a keystroke does not
    // copy every definition of the document.
    const removedHeadings = this.bases ? headingsIn(middle, oldStore, this.bases) : [];
    const removedSlugs = removedHeadings.flatMap((h) =>
      typeof h.props?.slug === 'string' ? [h.props.slug] : [],
    );
    const holders = this.knownHolders(root);
    mergeSliceStore(oldStore, store, fresh);
    spliceList(children, at, middle.length, fresh);
    root.children = children;
    holders?.splice(at, middle.length, fresh);
    // Finalizers read the store through the context: it must be the root's.
    const ctx = Object.create(blockParser.ctx, {
      store: { value: oldStore },
      slice: { value: { at, removed: middle.length, inserted: fresh, removedNodes: middle } },
    }) as typeof blockParser.ctx;
    const finalized = oldStore.finalize(root, ctx);
    if (finalized !== root) Object.assign(root, finalized);
    root.length =
      (root.length > 0 ? root.length : 0) - sumChildrenLineLength(middle) + sumChildrenLineLength(fresh);
    root.props = { store: oldStore };
    const slugChanged = this.reassignSlugs(root, oldStore, removedHeadings, fresh, removedSlugs, holders);
    return this.result(op, fresh, middle, at, slugChanged);
  }

  private result(
    op: IncrementalOp,
    fresh: AstNode[],
    middle: AstNode[],
    at: number,
    slugChangedAt: number[],
  ): IncrementalResult {
    return {
      type: op,
      nodes: op === 'delete' ? middle : fresh,
      slugsChangedOutside: slugChangedAt.length > 0,
      slugChangedAt,
      at,
      removed: middle,
    };
  }

  /**
   * Builds, a few top-level blocks per step, the record of a root's heading-holding blocks that
   * its first re-parse of a heading would build on the keystroke.
   */
  *prepare(root: AstNode, step: number): Generator<void, void, void> {
    const bases = this.bases;
    const store = root.props?.store;
    if (!bases || !(store instanceof ParserStore) || this.knownHolders(root)) return;
    const children = root.children ?? [];
    for (let i = 0; i < children.length; i++) {
      headingsOf(children[i], store, bases);
      if ((i + 1) % step === 0) yield;
    }
    // Every block's headings are remembered now: the record costs a walk over the children.
    this.buildHolders(root, store, bases);
  }

  // The record of a root's heading-holding blocks, when one is kept and still matches.
  private knownHolders(root: AstNode): TopMarks | undefined {
    const holders = this.bases?.holders.get(root);
    if (holders && holders.matches(root.children ?? [])) return holders;
    this.bases?.holders.delete(root);
    return undefined;
  }

  private buildHolders(root: AstNode, store: ParserStore, bases: SlugBaseCache): TopMarks {
    const holders = new TopMarks(root.children ?? [], (node) => headingsOf(node, store, bases).length > 0);
    const counts = { bases: new Map<string, number>(), parents: new Map<string, number>() };
    for (const top of holders.nodes) {
      for (const h of headingsOf(top, store, bases)) countBase(counts, bases.base(h.value ?? ''), 1);
    }
    bases.holders.set(root, holders);
    bases.counts.set(root, counts);
    return holders;
  }

  // Slugs change only when a removed or new block holds a heading, and then only for the
  // headings whose slug bases can meet theirs.
  private reassignSlugs(
    root: AstNode,
    store: ParserStore,
    removedHeadings: readonly AstNode[],
    fresh: readonly AstNode[],
    removedSlugs: readonly string[],
    holders: TopMarks | undefined,
  ): number[] {
    const bases = this.bases;
    if (!bases) return assignSlugsFor(this.registry, root, store, new Set(fresh));
    const freshHeadings = headingsIn(fresh, store, bases);
    if (removedHeadings.length === 0 && freshHeadings.length === 0) return [];
    // Slugs go out in document order: headings parsed again with the bases they had, in the same
    // order, take the slugs they had, and no other heading's slug moves.
    if (
      freshHeadings.length === removedHeadings.length &&
      removedHeadings.every(
        (h, i) =>
          typeof h.props?.slug === 'string' &&
          bases.base(h.value ?? '') === bases.base(freshHeadings[i].value ?? ''),
      )
    ) {
      freshHeadings.forEach((h, i) => ((h.props ??= {}).slug = removedHeadings[i].props!.slug));
      return [];
    }
    const delta = { bases: new Map<string, number>(), parents: new Map<string, number>() };
    const changedBases = new Set<string>();
    for (const [list, n] of [
      [removedHeadings, -1],
      [freshHeadings, 1],
    ] as const) {
      for (const h of list) {
        const base = bases.base(h.value ?? '');
        countBase(delta, base, n);
        changedBases.add(base);
      }
    }
    let marks = holders;
    let counts = holders ? bases.counts.get(root) : undefined;
    if (!marks || !counts) {
      // Built over the tree as it is now: the counts are already those after the edit.
      marks = this.buildHolders(root, store, bases);
      counts = bases.counts.get(root)!;
    } else {
      for (const [base, n] of delta.bases) countBase(counts, base, n);
    }
    return reassignSlugFamilies(
      marks,
      store,
      slugsOn(this.registry),
      {
        bases: [...changedBases],
        counts: counts.bases,
        delta: delta.bases,
        children: counts.parents,
        childDelta: delta.parents,
      },
      new Set(fresh),
      removedSlugs,
      bases,
    );
  }
}

// A heading's base counts for itself and, when it ends in "-<n>", for its parent base.
function countBase(
  counts: { bases: Map<string, number>; parents: Map<string, number> },
  base: string,
  n: number,
): void {
  addCount(counts.bases, base, n);
  const up = parentBase(base);
  if (up !== base) addCount(counts.parents, up, n);
}

function addCount(counts: Map<string, number>, key: string, n: number): void {
  const next = (counts.get(key) ?? 0) + n;
  if (next === 0) counts.delete(key);
  else counts.set(key, next);
}

/** The child range that the blocks between the two unchanged ones take, checked as partitioning does. */
function locateMiddle(children: readonly AstNode[], range: HashRange): { at: number; end: number } {
  const { prevHash, nextHash } = range;
  if (!prevHash && !nextHash) return { at: 0, end: children.length };
  const find = (hash: string, hint: number | undefined) =>
    hint !== undefined && children[hint]?.props?.id === hash ? hint : findBlockIndexByHash(children, hash);
  const prevIdx = prevHash ? find(prevHash, range.prevIndex) : -1;
  const nextIdx = nextHash ? find(nextHash, range.nextIndex) : -1;
  if (prevHash && prevIdx < 0) throw new Error(PREV_HASH_NOT_FOUND + prevHash);
  if (nextHash && nextIdx < 0) throw new Error(NEXT_HASH_NOT_FOUND + nextHash);
  if (prevHash && nextHash && prevIdx >= nextIdx)
    throw new Error(`${INVALID_RANGE}${prevIdx} nextIdx=${nextIdx}`);
  return { at: prevIdx + 1, end: nextHash ? nextIdx : children.length };
}

/**
 * The slice's store entries over the old store: the slice's own win, then what its blocks carry,
 * then what the old store knew; the slice's finalizers join the old ones.
 */
function mergeSliceStore(target: ParserStore, slice: ParserStore, fresh: readonly AstNode[]): void {
  const carried = new ParserStore();
  applyParserStoreFromNodes(fresh, carried);
  for (const [key, value] of carried.getAll()) if (!slice.has(key)) target.set(key, value);
  for (const [key, value] of slice.getAll()) target.set(key, value);
  for (const [name, finalizer] of slice.getAllFinalizers()) target.registerFinalizer(name, finalizer);
}

/** The headings of some top-level blocks, in order. */
function headingsIn(nodes: readonly AstNode[], store: ParserStore, bases: SlugBaseCache): AstNode[] {
  const found: AstNode[] = [];
  for (const top of nodes) for (const h of headingsOf(top, store, bases)) found.push(h);
  return found;
}
