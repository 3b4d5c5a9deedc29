import type { AstNode } from './ast';
import { commonPrefixLength, commonSuffixLength } from './common/text';

/**
 * Outermost texts from this long on are remembered, and parsed again around their change only: a
 * key in a paragraph of a hundred thousand links, or of thousands of formulas, parsed all of it.
 * Two ways serve: nodes whose reads the parsers can tell (`InlineReuse`), and, for texts of safe
 * characters, the nodes between line starts (`planReuse`).
 */
export const REUSE_MIN_CHARS = 16 * 1024;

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
    if (text.length < REUSE_MIN_CHARS) return;
    this.kept = this.kept.filter((k) => k.text !== text);
    this.kept.push({ text, nodes });
    if (this.kept.length > KEPT_TEXTS) this.kept.shift();
  }

  /** The text kept last and its nodes; null before any. */
  latest(): { text: string; nodes: readonly AstNode[] } | null {
    return this.kept.at(-1) ?? null;
  }

  /** The nodes of TEXT from a kept text like it, or null when none is like it. */
  parse(text: string, engine: ReuseEngine): AstNode[] | null {
    if (text.length < REUSE_MIN_CHARS) return null;
    let best: { kept: Kept; prefix: number; suffix: number } | null = null;
    for (const kept of this.kept) {
      const shortest = Math.min(kept.text.length, text.length);
      const prefix = commonPrefixLength(kept.text, text, 0, shortest);
      const suffix = commonSuffixLength(kept.text, kept.text.length, text, text.length, shortest - prefix);
      if (!best || prefix + suffix > best.prefix + best.suffix) best = { kept, prefix, suffix };
    }
    // Most of the text must be the same: otherwise the walks below cost more than they keep.
    if (!best || 2 * (best.prefix + best.suffix) < text.length) return null;
    const nodes = this.reparse(best.kept, text, best.prefix, best.suffix, engine);
    if (!nodes) return null;
    this.kept = this.kept.filter((k) => k !== best.kept);
    this.keep(text, nodes);
    return nodes.slice();
  }

  // Null when no node is kept: links, whose reads are not known, keep none, and a parse node by
  // node costs more than a whole one.
  private reparse(
    old: Kept,
    text: string,
    from: number,
    suffix: number,
    engine: ReuseEngine,
  ): AstNode[] | null {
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
    if (at === 0 && starts.length === 0) return null;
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

const LF = 0x0a;
const OPEN = 0x5b;
const CLOSE = 0x5d;

/**
 * The parsers that may open at "[" and read no further than its closing bracket (the label
 * after it included) in a text of safe characters, and those that may open at a blank.
 */
const BRACKET_OPENERS = new Set(['link', 'link_reference_value', 'badge', 'footnote_ref', 'frontmatter_var']);
const BLANK_OPENERS = new Set(['break']);
// No parser opens at these, but the bracket parsers read on after them: "(" after "]" begins
// an inline link's destination and title, which run on over lines; "\" escapes a bracket.
const READ_ON = '(\\';

/**
 * Per character code below 128, whether it is safe: in a text of safe characters the nodes
 * from a line start on depend only on the text from the line feed before it, and those before
 * a line start that every "[" before it was closed at read nothing past its first character.
 * A code from 128 on is safe when no parser opens there.
 */
export function safeCodes(openersAt: (code: number) => readonly { type: string }[]): Uint8Array {
  const safe = new Uint8Array(128);
  for (let code = 0; code < 128; code++) {
    const ch = String.fromCharCode(code);
    if (READ_ON.includes(ch)) continue;
    const allowed =
      ch === '[' ? BRACKET_OPENERS : ch === ' ' || ch === '\t' || ch === '\n' ? BLANK_OPENERS : null;
    const openers = openersAt(code);
    if (openers.every((p) => allowed?.has(p.type) === true)) safe[code] = 1;
  }
  return safe;
}

/** Where a parse of a text again may take old nodes instead of parsing (see `planReuse`). */
export interface ReusePlan {
  /** The first `head` old nodes stand as they are; the parse starts where they end. */
  head: number;
  from: number;
  /**
   * From this index on the parse may end at a line start that an old node starts at (by then
   * at `delta` more characters into the text) and take the old nodes from there.
   */
  tailFrom: number;
  delta: number;
}

/**
 * What of an old text's nodes a parse of the new text may keep: the nodes before a line start
 * ahead of the first changed character, and those after a line start in the unchanged end.
 */
export function planReuse(
  old: string,
  oldNodes: readonly AstNode[],
  text: string,
  isSafe: (code: number) => boolean,
): ReusePlan {
  const shortest = Math.min(old.length, text.length);
  const prefix = commonPrefixLength(old, text, 0, shortest);
  const suffix = commonSuffixLength(old, old.length, text, text.length, shortest - prefix);
  let head = 0;
  let from = 0;
  let depth = 0;
  let c = 0;
  let pos = 0;
  scan: for (let k = 0; k < oldNodes.length && pos < prefix; k++) {
    for (; c < pos; c++) {
      const code = text.charCodeAt(c);
      if (!isSafe(code)) break scan;
      if (code === OPEN) depth++;
      else if (code === CLOSE && depth > 0) depth--;
    }
    // The line feed before is a node of its own, which looked at this character.
    if (pos > 0 && text.charCodeAt(pos - 1) === LF && depth === 0 && isSafe(text.charCodeAt(pos))) {
      head = k;
      from = pos;
    }
    pos += oldNodes[k].length;
  }
  let tailFrom = text.length - suffix + 1;
  for (let i = text.length - 1; i >= tailFrom - 1; i--) {
    if (!isSafe(text.charCodeAt(i))) {
      tailFrom = i + 2;
      break;
    }
  }
  return { head, from, tailFrom, delta: text.length - old.length };
}

/** Finds, for rising old indexes, the old node that starts there. */
export class OldStarts {
  private next: number;
  private at: number;

  constructor(
    private readonly nodes: readonly AstNode[],
    head: number,
    from: number,
  ) {
    this.next = head;
    this.at = from;
  }

  /** The index of the old node that starts at POS, or -1; POS never falls between calls. */
  nodeAt(pos: number): number {
    while (this.at < pos && this.next < this.nodes.length) this.at += this.nodes[this.next++].length;
    return this.at === pos && this.next < this.nodes.length ? this.next : -1;
  }
}
