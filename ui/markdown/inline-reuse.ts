import type { AstNode } from './ast';
import { commonPrefixLength, commonSuffixLength } from './common/text';

/**
 * Outermost texts from this long on are remembered, and parsed again around their change only: a
 * key in a paragraph of a hundred thousand links, or of thousands of formulas, parsed all of it.
 * Two ways plan what is kept: nodes whose reads the parsers can tell (`InlineReuse.plan`), and,
 * for texts of safe characters, the nodes between line starts (`planReuse`); one parse carries
 * either plan out (`reparseWith`).
 */
export const REUSE_MIN_CHARS = 16 * 1024;

/** How many such texts are kept, the latest parsed. */
const KEPT_TEXTS = 4;
/** Where a node's reads end when they are not known. */
export const UNKNOWN_REACH = Number.POSITIVE_INFINITY;

/** What a parse that keeps nodes asks of the engine. */
export interface ReuseEngine {
  /** An index past everything the parse of NODE at INDEX of TEXT read, or UNKNOWN_REACH. */
  reachOf(text: string, index: number, node: AstNode): number;
}

/** A long text parsed before, and its nodes. */
export interface Kept {
  text: string;
  nodes: readonly AstNode[];
}

/**
 * Where a parse of a text again may take old nodes instead of parsing: the first `head` old
 * nodes stand as they are and the parse starts where they end, at `from`; from `landFrom` on,
 * at each node end, `land` answers the old node that the rest may be taken from, or -1. Both
 * ways of keeping nodes plan one; `reparseWith` carries it out.
 */
export interface ReusePlan {
  kept: Kept;
  old: readonly AstNode[];
  head: number;
  from: number;
  landFrom: number;
  land(index: number): number;
  /** About how many characters of the text the kept nodes cover, head and tail. */
  keeps: number;
}

/**
 * The nodes of TEXT by PLAN: its head, the nodes PARSE (the engine's run: the nodes from an index
 * into a list until one ends at or past a bound; the new count and where it stopped) puts in
 * until the plan lands, and the old nodes from there.
 */
export function reparseWith(
  text: string,
  plan: ReusePlan,
  parse: (index: number, until: number, nodes: AstNode[], count: number) => { count: number; end: number },
): AstNode[] {
  const fresh: AstNode[] = [];
  let count = 0;
  let index = plan.from;
  let tail = plan.old.length;
  while (index < text.length) {
    const k = index >= plan.landFrom ? plan.land(index) : -1;
    if (k >= 0) {
      tail = k;
      break;
    }
    const run = parse(index, Math.max(plan.landFrom, index + 1), fresh, count);
    count = run.count;
    index = run.end;
  }
  fresh.length = count;
  // The nodes parsed again, between the old ones kept: three copies made natively.
  return plan.old.slice(0, plan.head).concat(fresh, plan.old.slice(tail));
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

  /**
   * The plan for TEXT from the kept text most like it; null when none is kept. The nodes' reads
   * plan it when most of the text is the same and some of them can be kept; else, in a text of
   * safe characters (ISSAFE), the line starts.
   */
  plan(text: string, engine: ReuseEngine, isSafe: (code: number) => boolean): ReusePlan | null {
    if (text.length < REUSE_MIN_CHARS) return null;
    let best: { kept: Kept; prefix: number; suffix: number } | null = null;
    for (const kept of this.kept) {
      const shortest = Math.min(kept.text.length, text.length);
      const prefix = commonPrefixLength(kept.text, text, 0, shortest);
      const suffix = commonSuffixLength(kept.text, kept.text.length, text, text.length, shortest - prefix);
      if (!best || prefix + suffix > best.prefix + best.suffix) best = { kept, prefix, suffix };
    }
    if (!best) return null;
    const { kept, prefix, suffix } = best;
    // Most of the text must be the same: otherwise the walks by reach cost more than they keep.
    const byReach =
      2 * (prefix + suffix) >= text.length ? this.planByReach(kept, text, prefix, suffix, engine) : null;
    if (byReach && 2 * byReach.keeps >= text.length) return byReach;
    // A link stops the walks by reach: in a paragraph of links that ends in text they kept its
    // last node alone, and a key parsed 100,000 links again where the line starts kept them all.
    const byLines = planReuse(kept, text, prefix, suffix, isSafe);
    return byReach && byReach.keeps > byLines.keeps ? byReach : byLines;
  }

  // Null when no node is kept: links, whose reads are not known, keep none, and a parse node by
  // node costs more than a whole one.
  private planByReach(
    kept: Kept,
    text: string,
    from: number,
    suffix: number,
    engine: ReuseEngine,
  ): ReusePlan | null {
    const before = kept.text;
    const nodes = kept.nodes;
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
    let next = starts.length - 1;
    const land = (index: number): number => {
      while (next >= 0 && starts[next] + delta < index) next--;
      return next >= 0 && starts[next] + delta === index ? j + (starts.length - 1 - next) : -1;
    };
    const tail = starts.length > 0 ? before.length - starts[starts.length - 1] : 0;
    return { kept, old: nodes, head: k, from: at, landFrom: toOld + delta, land, keeps: at + tail };
  }

  /** Takes the nodes of TEXT, which kept some of KEPT's, in place of KEPT. */
  replace(kept: Kept, text: string, nodes: readonly AstNode[]): void {
    this.kept = this.kept.filter((k) => k !== kept);
    this.keep(text, nodes);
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

/**
 * What of a kept text's nodes a parse of TEXT may keep, PREFIX and SUFFIX being the lengths of
 * what both begin and end with: the nodes before a line start ahead of the first changed
 * character, and those after a line start in the unchanged end (from a line start an old node
 * starts at, by then at as many more characters into the text as the text grew).
 */
export function planReuse(
  kept: Kept,
  text: string,
  prefix: number,
  suffix: number,
  isSafe: (code: number) => boolean,
): ReusePlan {
  const { text: old, nodes: oldNodes } = kept;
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
  const delta = text.length - old.length;
  const starts = new OldStarts(oldNodes, head, from);
  const land = (index: number) => (text.charCodeAt(index - 1) === LF ? starts.nodeAt(index - delta) : -1);
  return {
    kept,
    old: oldNodes,
    head,
    from,
    landFrom: tailFrom,
    land,
    keeps: from + Math.max(0, text.length - tailFrom),
  };
}

// Finds, for rising old indexes, the old node that starts there.
class OldStarts {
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
