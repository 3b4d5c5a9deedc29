import type { AstNode } from './ast';
import { commonPrefixLength, commonSuffixLength } from './common/text';

/**
 * Outermost texts from this long on are remembered, and parsed again around their change only:
 * a key in a paragraph of a hundred thousand links parsed all of it, a second in the window.
 */
export const REUSE_MIN_CHARS = 16 * 1024;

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

/**
 * The last long outermost text of some parsers and its nodes, held no longer than the tree that
 * holds the nodes: a closed document leaves nothing behind.
 */
export class LongTextMemo {
  private last: WeakRef<AstNode[]> | null = null;
  private readonly texts = new WeakMap<AstNode[], string>();

  remember(text: string, nodes: AstNode[]): void {
    this.texts.set(nodes, text);
    this.last = new WeakRef(nodes);
  }

  recall(): { text: string; nodes: readonly AstNode[] } | null {
    const nodes = this.last?.deref();
    const text = nodes && this.texts.get(nodes);
    return nodes && text !== undefined ? { text, nodes } : null;
  }
}
