import type { BlockContext, Element, Line, MarkdownConfig, MarkdownParser } from '@lezer/markdown';
import { MAX_BLOCK_NESTING } from '../../markdown/limits';

// Lezer's Markdown parser has no bound on hostile shapes: "- " or ">" a hundred thousand times
// nest as deep, each level rescanning the rest of the line and the tree growing so deep that
// walking it overflows the stack; and its inline passes rescan all earlier marks of a leaf at
// each closing mark, so one long paragraph of brackets or "_" costs its length squared. Past the
// engine's nesting cap the grammar opens no container either, and it parses a long leaf's
// inline text in pieces, which bounds every such rescan to one piece.

type BlockParse = (cx: BlockContext, line: Line) => boolean | null;

/** The parser's block tables; Lezer keeps them on the parser but leaves them out of its typings. */
interface BlockTables {
  blockParsers: readonly (BlockParse | undefined)[];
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

/** Where a piece starting at FROM ends: after a line break or a space in its second half, else at its full length. */
function pieceEnd(text: string, from: number): number {
  const to = from + INLINE_PIECE;
  if (to >= text.length) return text.length;
  for (const stop of [10 /* \n */, 32 /* space */]) {
    for (let at = to - 1; at > from + INLINE_PIECE / 2; at--) if (text.charCodeAt(at) === stop) return at + 1;
  }
  return to;
}

/** Makes PARSER's inline parse take long text in pieces (marks do not pair across pieces). */
function piecewiseInline(parser: MarkdownParser): MarkdownParser {
  const whole = parser.parseInline.bind(parser);
  parser.parseInline = (text: string, offset: number): Element[] => {
    if (text.length <= 2 * INLINE_PIECE) return whole(text, offset);
    const out: Element[] = [];
    for (let from = 0; from < text.length;) {
      const to = pieceEnd(text, from);
      for (const element of whole(text.slice(from, to), offset + from)) out.push(element);
      from = to;
    }
    return out;
  };
  return parser;
}

/** PARSER configured so that no document's work grows faster than its length or nests past the cap. */
export function boundedParser(parser: MarkdownParser): MarkdownParser {
  return piecewiseInline(parser.configure(cappedContainers(parser)));
}
