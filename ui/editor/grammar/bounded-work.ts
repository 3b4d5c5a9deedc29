import type { NodeSet, Tree } from '@lezer/common';
import {
  Element as LezerElement,
  type BlockContext,
  type Element,
  type LeafBlock,
  type LeafBlockParser,
  type Line,
  type MarkdownConfig,
  type MarkdownParser,
} from '@lezer/markdown';
import { MAX_BLOCK_NESTING } from '../../markdown/limits';
import { paragraphCuts } from './paragraph-cuts';

// Lezer's Markdown parser has no bound on hostile shapes: "- " or ">" a hundred thousand times
// nest as deep, each level rescanning the rest of the line and the tree growing so deep that
// walking it overflows the stack; and its inline passes rescan all earlier marks of a leaf at
// each closing mark, so one long paragraph of brackets or "_" costs its length squared. Past the
// engine's nesting cap the grammar opens no container either, and it parses a long leaf's
// inline text in pieces, which bounds every such rescan to one piece.

type BlockParse = (cx: BlockContext, line: Line) => boolean | null;

type LeafStart = (cx: BlockContext, leaf: LeafBlock) => LeafBlockParser | null;

/** The parser's block tables; Lezer keeps them on the parser but leaves them out of its typings. */
interface BlockTables {
  blockParsers: readonly (BlockParse | undefined)[];
  leafBlockParsers: readonly (LeafStart | undefined)[];
  blockNames: readonly string[];
}

const CONTAINERS = ['Blockquote', 'BulletList', 'OrderedList'];

/** Inline text longer than twice this is parsed in pieces of about this length. */
export const INLINE_PIECE = 8192;

/** Replaces the container parsers of PARSER by ones that open nothing past the nesting cap. */
function cappedContainers(parser: MarkdownParser): MarkdownConfig {
  const { blockParsers, blockNames } = parser as unknown as BlockTables;
  return {
    parseBlock: CONTAINERS.map((name) => {
      const open = blockParsers[blockNames.indexOf(name)]!;
      return { name, parse: (cx, line) => (cx.depth > MAX_BLOCK_NESTING ? false : open(cx, line)) };
    }),
  };
}

/**
 * The table check of a new leaf with a native search for "|" first: Lezer's own walks the leaf a
 * character at a time, and a keystroke in a long paragraph makes it walk the whole paragraph.
 */
function quickTableStart(parser: MarkdownParser): MarkdownConfig {
  const { leafBlockParsers, blockNames } = parser as unknown as BlockTables;
  const table = leafBlockParsers[blockNames.indexOf('Table')];
  if (!table) return {};
  return {
    parseBlock: [
      { name: 'Table', leaf: (cx, leaf) => (leaf.content.includes('|') ? table(cx, leaf) : null) },
    ],
  };
}

/** How far from a piece's start `pieceEnd` reads: its longest end and the rank of a space there. */
const END_READ = INLINE_PIECE + 3;

/** A number for the words after the space at AT: a piece ends at the space with the smallest. */
function cutRank(text: string, at: number): number {
  return (text.charCodeAt(at + 1) * 961 + text.charCodeAt(at + 2) * 31 + text.charCodeAt(at + 3)) | 0;
}

/**
 * Where a piece starting at FROM ends, in its second half: after the first line break, else after
 * the space that the words following it rank first, else at its full length. Cuts picked by the
 * text, not by their distance from FROM, fall on the same words again soon after an edit has
 * moved the text, so the pieces after it are found again.
 */
function pieceEnd(text: string, from: number): number {
  const to = from + INLINE_PIECE;
  if (to >= text.length) return text.length;
  const half = from + INLINE_PIECE / 2;
  // Searched in the half alone: in text without line breaks, a search from HALF ran to its end
  // for every piece.
  const span = text.slice(half, to);
  const line = span.indexOf('\n');
  if (line >= 0) return half + line + 1;
  let best = -1;
  let rank = 0;
  for (let at = span.indexOf(' '); at >= 0; at = span.indexOf(' ', at + 1)) {
    const r = cutRank(text, half + at);
    if (best < 0 || r < rank) [best, rank] = [half + at, r];
  }
  return best >= 0 ? best + 1 : to;
}

/** Whether A from AT and B from BAT hold the same LENGTH characters. */
function sameText(a: string, at: number, b: string, bAt: number, length: number): boolean {
  // Compared as slices: V8's startsWith went a character at a time, twenty times slower.
  return a.slice(at, at + length) === b.slice(bAt, bAt + length);
}

/** The pieces of one long inline text as last parsed: where each starts and ends, and its elements. */
interface ParsedPieces {
  text: string;
  /** Piece start (in the text) -> [end, the piece as one element]. */
  pieces: Map<number, [number, PieceElement]>;
}

// An edit makes the parser read its whole leaf again, and a long paragraph's inline parse is
// nearly all of a keystroke's cost there. A piece's elements depend only on its text, so a piece
// found again with the same text, before the edit or shifted after it, keeps its elements.
// Texts are told apart by where they start: an edit inside a leaf leaves its start in place.
const KEPT_TEXTS = 8;

// Lezer's element class with the constructor its typings leave out, and the buffer it writes to.
type ElementClass = new (type: number, from: number, to: number, children: readonly Element[]) => Element;
interface NodeBuffer {
  nodes: Tree[];
  content: number[];
}
// The type of a node no walk stops at, which Lezer's own long child lists are grouped under.
const ANONYMOUS = 0;

/**
 * A piece's elements as one anonymous node over the tree built for them once. It goes into the
 * leaf as that tree, as Lezer writes a node taken whole from an old tree, so a keystroke writes,
 * builds and walks a few nodes per piece instead of every mark of the leaf; moved, it keeps the
 * tree. Its children are there for Lezer's own reads (a quote's marks put into a piece).
 */
class PieceElement extends (LezerElement as unknown as ElementClass) {
  constructor(
    readonly tree: Tree,
    from: number,
    // The piece's elements, placed for BASE as their start.
    private readonly elements: readonly Element[],
    private readonly base: number,
  ) {
    super(ANONYMOUS, from, from + tree.length, []);
  }

  static of(elements: readonly Element[], from: number, to: number, nodeSet: NodeSet): PieceElement {
    const tree = (
      new (LezerElement as unknown as ElementClass)(ANONYMOUS, from, to, elements) as unknown as {
        toTree(set: NodeSet): Tree;
      }
    ).toTree(nodeSet);
    return new PieceElement(tree, from, elements, from);
  }

  moved(from: number): PieceElement {
    return from === this.from ? this : new PieceElement(this.tree, from, this.elements, this.base);
  }

  get children(): readonly Element[] {
    return this.elements.map((e) => shifted(e, this.from - this.base));
  }

  // The base class's constructor sets its children; a piece's are its elements.
  set children(_: readonly Element[]) {}

  writeTo(buf: NodeBuffer, offset: number): void {
    buf.nodes.push(this.tree);
    buf.content.push(buf.nodes.length - 1, this.from + offset, this.to + offset, -1);
  }

  toTree(): Tree {
    return this.tree;
  }
}

/** ELEMENT moved by DELTA; the same object when DELTA is 0. */
function shifted(element: Element, delta: number): Element {
  if (delta === 0) return element;
  if (element instanceof PieceElement) return element.moved(element.from + delta);
  const make = element.constructor as new (...args: unknown[]) => Element;
  // A node the parser took whole from an inner tree keeps its tree; any other keeps its kind.
  if ('tree' in element) return new make(element.tree, element.from + delta);
  const children = (element as unknown as { children: Element[] }).children.map((child) =>
    shifted(child, delta),
  );
  return new make(element.type, element.from + delta, element.to + delta, children);
}

/** Makes PARSER's inline parse take long text in pieces (marks do not pair across pieces). */
function piecewiseInline(parser: MarkdownParser): MarkdownParser {
  const whole = parser.parseInline.bind(parser);
  const kept = new Map<number, ParsedPieces>();
  parser.parseInline = (text: string, offset: number): Element[] => {
    if (text.length <= 2 * INLINE_PIECE) return whole(text, offset);
    const before = kept.get(offset);
    const delta = before ? text.length - before.text.length : 0;
    const now: ParsedPieces = { text, pieces: new Map() };
    const out: Element[] = [];
    for (let from = 0; from < text.length;) {
      let to = -1;
      let piece: PieceElement | null = null;
      // The same piece in place (before the edit) or moved by the edit's length (after it).
      for (const start of before ? (delta === 0 ? [from] : [from, from - delta]) : []) {
        const old = before!.pieces.get(start);
        if (!old) continue;
        const [end, found] = old;
        // The same text as far as the search for its end reads has the same end: that search, once
        // a piece, cost more than the rest of a key's parse in a long line.
        const same =
          from + END_READ <= text.length &&
          start + END_READ <= before!.text.length &&
          sameText(text, from, before!.text, start, END_READ);
        if (same) to = from + end - start;
        else if (to < 0) to = pieceEnd(text, from);
        if (same || (end - start === to - from && sameText(text, from, before!.text, start, end - start))) {
          piece = found.moved(offset + from);
          break;
        }
      }
      if (to < 0) to = pieceEnd(text, from);
      piece ??= PieceElement.of(
        whole(text.slice(from, to), offset + from),
        offset + from,
        offset + to,
        parser.nodeSet,
      );
      now.pieces.set(from, [to, piece]);
      out.push(piece);
      from = to;
    }
    kept.delete(offset);
    kept.set(offset, now);
    if (kept.size > KEPT_TEXTS) kept.delete(kept.keys().next().value!);
    return out;
  };
  return parser;
}

/** PARSER configured so that no document's work grows faster than its length or nests past the cap. */
export function boundedParser(parser: MarkdownParser): MarkdownParser {
  return piecewiseInline(
    parser.configure([cappedContainers(parser), quickTableStart(parser), paragraphCuts(parser)]),
  );
}
