import type { AstNode } from './ast';
import { assignSlugsFor, createParseSet } from './parse-set';
import { ParserStore } from './parser-store';
import type { ParserRegistry } from './registry';
import { collectSlugs } from './slugs';
import { splitLines } from './split-lines';

/** The ids of the unchanged top-level blocks around a re-parsed slice ("" for none). */
export interface HashRange {
  prevHash: string;
  nextHash: string;
  /**
   * The document line just before the slice, when prevHash is given: parsers whose first-line
   * rules look at the previous line see it as the whole document would show it.
   */
  previousLine?: string;
}

/** Kind of change an incremental parse made. */
export type IncrementalOp = 'create' | 'update' | 'delete';

/** What an incremental parse did: the new blocks, or the removed ones for "delete". */
export interface IncrementalResult {
  type: IncrementalOp;
  nodes: AstNode[];
  /** A heading outside the slice got another slug: the caller must render the whole tree. */
  slugsChangedOutside: boolean;
}

/** The root's children cut around the re-parsed slice. */
export interface Partition {
  before: AstNode[];
  middle: AstNode[];
  after: AstNode[];
}

/** Message prefixes of the partition errors. */
export const PREV_HASH_NOT_FOUND = 'partitionAstByHash: prevHash not found: ';
export const NEXT_HASH_NOT_FOUND = 'partitionAstByHash: nextHash not found: ';
export const INVALID_RANGE = 'partitionAstByHash: invalid range prevIdx=';

/** Index of the first child whose id is hash, or -1. */
export function findBlockIndexByHash(children: readonly AstNode[], hash: string): number {
  return children.findIndex((child) => child.props?.id === hash);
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
  constructor(private readonly registry: ParserRegistry) {}

  /** Replaces the blocks between the two unchanged ones by the parse of input; root changes in place. */
  parse(root: AstNode, input: string | readonly string[], range: HashRange): IncrementalResult {
    const lines = typeof input === 'string' ? splitLines(input) : input;
    const inputEmpty = typeof input === 'string' ? input === '' : input.length === 0;
    const { before, middle, after } = partitionAstByHash(root.children ?? [], range.prevHash, range.nextHash);
    const op = detectOp(inputEmpty, middle.length);
    const startsDocument = !range.prevHash;
    const { store, blockParser } = createParseSet(this.registry, {
      startsDocument,
      previousLine: startsDocument ? undefined : range.previousLine,
    });
    const fresh = op === 'delete' ? [] : blockParser.parseBlocks(lines);
    const merged = [...before, ...fresh, ...after];
    const wholeDocument = before.length === 0 && after.length === 0;
    syncParserStoreFromAst(root, merged, store, wholeDocument);
    root.children = merged;
    const finalized = store.finalize(root, blockParser.ctx);
    if (finalized !== root) Object.assign(root, finalized);
    root.length = sumChildrenLineLength(root.children);
    root.props = { store };
    const outside = [...before, ...after];
    const slugsBefore = collectSlugs(outside);
    assignSlugsFor(this.registry, root, store);
    const slugsAfter = collectSlugs(outside);
    const slugsChangedOutside = slugsBefore.some((slug, i) => slug !== slugsAfter[i]);
    return { type: op, nodes: op === 'delete' ? middle : fresh, slugsChangedOutside };
  }
}
