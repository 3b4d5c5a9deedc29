import type { AstNode } from '../ast';
import { spliceList } from './top-marks';

/** One child of the root with its 0-based, end-exclusive line range. */
export interface TopEntry {
  node: AstNode;
  hash: string;
  startLine: number;
  endLine: number;
  childIndex: number;
}

/** The block id of a node, or "" when it has none. */
export function blockIdOf(node: AstNode): string {
  const id = node.props?.id;
  return typeof id === 'string' ? id : '';
}

/** The lines a child counts for: a length that is not a positive number counts 0. */
export function lineCount(node: AstNode): number {
  return typeof node.length === 'number' && node.length > 0 ? node.length : 0;
}

/** Top-level entries by position, with their line ranges; what the line arithmetic reads. */
export interface EntryList {
  readonly length: number;
  startLine(i: number): number;
  endLine(i: number): number;
  entry(i: number): TopEntry;
}

/** Every child of the root, hidden ones included, with line ranges from the running length sum. */
export function listTopBlocks(root: AstNode | null | undefined): TopEntry[] {
  return Array.from(topBlocksOf(root));
}

/** A child of the root made into what a walk of the children gives for it; null for nothing. */
export type TopMaker<T> = (node: AstNode, startLine: number, endLine: number, childIndex: number) => T | null;

const topEntryOf: TopMaker<TopEntry> = (node, startLine, endLine, childIndex) => ({
  node,
  hash: blockIdOf(node),
  startLine,
  endLine,
  childIndex,
});

/**
 * `listTopBlocks` one child at a time, each made by MAKE (a `TopEntry` by default): a walk that
 * wants other records makes them at once, not from an entry made for each child and dropped.
 */
export function topBlocksOf(root: AstNode | null | undefined): Generator<TopEntry, void, void>;
export function topBlocksOf<T>(root: AstNode | null | undefined, make: TopMaker<T>): Generator<T, void, void>;
export function* topBlocksOf<T>(
  root: AstNode | null | undefined,
  make: TopMaker<T | TopEntry> = topEntryOf,
): Generator<T | TopEntry, void, void> {
  const children = root?.children ?? [];
  let line = 0;
  for (let childIndex = 0; childIndex < children.length; childIndex++) {
    const node = children[childIndex];
    const len = lineCount(node);
    const made = make(node, line, line + len, childIndex);
    if (made !== null) yield made;
    line += len;
  }
}

/**
 * The root's children with their start lines as a running sum, kept across incremental
 * updates by `splice`: finding the blocks around an edit is a binary search, not a walk.
 */
export class TopIndex implements EntryList {
  // starts[i] is child i's first line; one more entry holds the line count.
  private readonly starts: number[] = [0];

  constructor(private readonly root: AstNode) {
    let line = 0;
    for (const node of root.children ?? []) {
      line += lineCount(node);
      this.starts.push(line);
    }
  }

  get length(): number {
    return this.starts.length - 1;
  }

  startLine(i: number): number {
    return this.starts[i];
  }

  endLine(i: number): number {
    return this.starts[i + 1];
  }

  entry(i: number): TopEntry {
    const node = this.root.children![i];
    return {
      node,
      hash: blockIdOf(node),
      startLine: this.starts[i],
      endLine: this.starts[i + 1],
      childIndex: i,
    };
  }

  /** The first child index whose start line is at least `line`. */
  firstStartingAt(line: number): number {
    let lo = 0;
    let hi = this.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (this.starts[mid] < line) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  /**
   * Children `at` to `at + removed` were replaced by `inserted`; children of no lines may have
   * been added or dropped at the end (the footnotes section).
   */
  splice(at: number, removed: number, inserted: readonly AstNode[]): void {
    const from = this.starts[at];
    const oldEnd = this.starts[at + removed];
    const added: number[] = [];
    let line = from;
    for (const node of inserted) {
      added.push(line);
      line += lineCount(node);
    }
    const delta = line - oldEnd;
    if (delta !== 0) for (let i = at + removed; i < this.starts.length; i++) this.starts[i] += delta;
    spliceList(this.starts, at, removed, added);
    const count = this.root.children?.length ?? 0;
    const total = this.starts[this.starts.length - 1];
    while (this.length < count) this.starts.push(total);
    while (this.length > count) this.starts.pop();
  }
}

/** Whether a node renders nothing and is never mounted. */
export function isHiddenNode(node: AstNode): boolean {
  return node.props?.invisible === true || node.type === 'blank_line';
}
