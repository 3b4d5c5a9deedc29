import type { AstNode } from '../ast';

/** The first position in a sorted list whose value is at least `value`. */
export function lowerBound(sorted: readonly number[], value: number): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (sorted[mid] < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Replaces `count` items of a list at `at` by `items`; safe for any number of items. */
export function spliceList<T>(list: T[], at: number, count: number, items: readonly T[]): void {
  // A spread of a very long list would overflow the call stack.
  if (items.length < 10000) {
    list.splice(at, count, ...items);
    return;
  }
  const tail = list.slice(at + count);
  list.length = at;
  for (const item of items) list.push(item);
  for (const item of tail) list.push(item);
}

/**
 * The top-level children of a root that hold something (headings, footnote references), with
 * their child indexes in document order. Kept across re-parses by `splice`, so that a pass over
 * them costs their number, not the document's.
 */
export class TopMarks {
  private readonly at: number[] = [];
  private readonly held: AstNode[] = [];

  constructor(
    children: readonly AstNode[],
    private readonly holds: (node: AstNode, index: number) => boolean,
  ) {
    this.extend(children, 0, children.length);
  }

  /** Looks at the children from `from` to `to` (exclusive), all after those it holds, and holds those that hold. */
  extend(children: readonly AstNode[], from: number, to: number): void {
    for (let i = from; i < to; i++) {
      const node = children[i];
      if (!this.holds(node, i)) continue;
      this.at.push(i);
      this.held.push(node);
    }
  }

  /** Their child indexes, in the same order. */
  get indexes(): readonly number[] {
    return this.at;
  }

  /** The holding children in document order. */
  get nodes(): readonly AstNode[] {
    return this.held;
  }

  /** Calls `fn` with each holding child whose child index is below `limit`, and that index. */
  forEachBefore(limit: number, fn: (node: AstNode, index: number) => void): void {
    const end = lowerBound(this.at, limit);
    for (let k = 0; k < end; k++) fn(this.held[k], this.at[k]);
  }

  /** Children `at` to `at + removed` (exclusive) were replaced by `inserted`; `holds` sees their new indexes. */
  splice(
    at: number,
    removed: number,
    inserted: readonly AstNode[],
    holds: (node: AstNode, index: number) => boolean = this.holds,
  ): void {
    const lo = lowerBound(this.at, at);
    const hi = lowerBound(this.at, at + removed);
    const delta = inserted.length - removed;
    if (delta !== 0) for (let i = hi; i < this.at.length; i++) this.at[i] += delta;
    const addIndexes: number[] = [];
    const addNodes: AstNode[] = [];
    inserted.forEach((node, k) => {
      if (!holds(node, at + k)) return;
      addIndexes.push(at + k);
      addNodes.push(node);
    });
    spliceList(this.at, lo, hi - lo, addIndexes);
    spliceList(this.held, lo, hi - lo, addNodes);
  }

  /**
   * Whether the record still fits the children: its first and last entries are where it says.
   * Only re-parses change a root's children, and each one splices the record.
   */
  matches(children: readonly AstNode[]): boolean {
    const last = this.at.length - 1;
    return last < 0 || (children[this.at[0]] === this.held[0] && children[this.at[last]] === this.held[last]);
  }
}
