import type { AstNode } from './ast';

/**
 * An outermost inline text this long or longer keeps its nodes for the next parse of a text like
 * it: a keystroke in a paragraph of thousands of formulas parsed all of them again.
 */
export const REUSE_CHARS = 16 * 1024;
/** How many such texts are kept, the latest parsed. */
const KEPT_TEXTS = 4;
/** Where a node's reads end when they are not known. */
export const UNKNOWN_REACH = Number.POSITIVE_INFINITY;

/** What a parse that keeps nodes asks of the engine. */
export interface ReuseEngine {
  /** The node the outermost parse of TEXT takes at INDEX. */
  nodeAt(text: string, index: number): AstNode | null;
  /** An index past everything the parse of NODE at INDEX of TEXT read, or UNKNOWN_REACH. */
  reachOf(text: string, index: number, node: AstNode): number;
}

interface Kept {
  text: string;
  nodes: readonly AstNode[];
}

/**
 * The nodes of the last long texts parsed. A text that shares most of itself with one of them
 * keeps that one's nodes before and after the edit whose reads the edit left alone; the part
 * between is parsed again from where the first node it may change starts, in the whole text, up
 * to where the parse meets a kept node's start again. The nodes are those of a parse of the
 * whole text: each kept node is what the parse would take there, and the parse reaches it.
 */
export class InlineReuse {
  private kept: Kept[] = [];
  // Per node, how far past its start its reads went: the same wherever the node is kept, since
  // everything it read is the same again.
  private readonly ahead = new WeakMap<AstNode, number>();

  /** Remembers the nodes of an outermost parse of TEXT. */
  keep(text: string, nodes: readonly AstNode[]): void {
    if (text.length < REUSE_CHARS) return;
    this.kept = this.kept.filter((k) => k.text !== text);
    this.kept.push({ text, nodes });
    if (this.kept.length > KEPT_TEXTS) this.kept.shift();
  }

  /** The nodes of TEXT from a kept text like it, or null when none is like it. */
  parse(text: string, engine: ReuseEngine): AstNode[] | null {
    if (text.length < REUSE_CHARS) return null;
    let best: { kept: Kept; prefix: number; suffix: number } | null = null;
    for (const kept of this.kept) {
      const prefix = commonPrefix(kept.text, text);
      const suffix = commonSuffix(kept.text, text, prefix);
      if (!best || prefix + suffix > best.prefix + best.suffix) best = { kept, prefix, suffix };
    }
    // Most of the text must be the same: otherwise the walks below cost more than they keep.
    if (!best || 2 * (best.prefix + best.suffix) < text.length) return null;
    const nodes = this.reparse(best.kept, text, best.prefix, best.suffix, engine);
    this.kept = this.kept.filter((k) => k !== best.kept);
    this.keep(text, nodes);
    return nodes.slice();
  }

  private reparse(old: Kept, text: string, from: number, suffix: number, engine: ReuseEngine): AstNode[] {
    const before = old.text;
    const nodes = old.nodes;
    const toOld = before.length - suffix;
    const delta = text.length - before.length;
    // The nodes from the start whose reads all end before the first changed character.
    let k = 0;
    let at = 0;
    for (; k < nodes.length; k++) {
      const end = at + this.aheadOf(before, at, nodes[k], engine);
      if (end > from) break;
      at += nodes[k].length;
    }
    const out = nodes.slice(0, k);
    // The nodes to the end whose reads all start after the last changed character; their starts
    // in the old text, last first.
    const starts: number[] = [];
    let j = nodes.length;
    for (let pos = before.length; j > k; j--) {
      const start = pos - nodes[j - 1].length;
      if (readStart(before, start) < toOld) break;
      if (this.aheadOf(before, start, nodes[j - 1], engine) === UNKNOWN_REACH) break;
      starts.push(start);
      pos = start;
    }
    // Parsed again from the first node that may change until the parse meets a kept node's start
    // past the edit.
    const toNew = toOld + delta;
    let index = at;
    let landed = nodes.length;
    let next = starts.length - 1;
    while (index < text.length) {
      while (next >= 0 && starts[next] + delta < index) next--;
      if (next >= 0 && index >= toNew && starts[next] + delta === index) {
        landed = j + (starts.length - 1 - next);
        break;
      }
      const node = engine.nodeAt(text, index);
      if (!node) break;
      out.push(node);
      index += node.length;
    }
    for (let i = landed; i < nodes.length; i++) out.push(nodes[i]);
    return out;
  }

  private aheadOf(text: string, start: number, node: AstNode, engine: ReuseEngine): number {
    let ahead = this.ahead.get(node);
    if (ahead === undefined) {
      ahead = engine.reachOf(text, start, node) - start;
      this.ahead.set(node, ahead);
    }
    return ahead;
  }
}

/** The first index a parse at INDEX may have read: the backslashes before it and the character before them. */
export function readStart(text: string, index: number): number {
  let i = index - 1;
  while (i >= 0 && text[i] === '\\') i--;
  return Math.max(i, 0);
}

function commonPrefix(a: string, b: string): number {
  const most = Math.min(a.length, b.length);
  let i = 0;
  while (i < most && a.charCodeAt(i) === b.charCodeAt(i)) i++;
  return i;
}

// The common end of A and B, no longer than what their common start PREFIX leaves of the shorter.
function commonSuffix(a: string, b: string, prefix: number): number {
  const most = Math.min(a.length, b.length) - prefix;
  let i = 0;
  while (i < most && a.charCodeAt(a.length - 1 - i) === b.charCodeAt(b.length - 1 - i)) i++;
  return i;
}
