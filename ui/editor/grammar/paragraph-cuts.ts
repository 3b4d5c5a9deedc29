import type { BlockContext, LeafBlock, Line, MarkdownConfig, MarkdownParser } from '@lezer/markdown';

// Lezer reads a paragraph as one leaf in one step, however long: a document that is one paragraph
// of a hundred thousand lines held the page for seconds when it opened and on every keystroke in
// it, and a later step of the nested-language pass walked the leaf's flat list of buffers once
// per node. A long top-level paragraph is therefore cut into leaves of about LEAF_CUT characters,
// before lines that open nothing: each leaf is one short step, and an edit parses its own leaf
// and the one before again, not the paragraph (see `stepped-reuse.ts`). The editor only highlights the tree, and marks already do not pair
// across the pieces of a long leaf's inline parse (see `bounded-work.ts`); what the cut changes
// beyond that is that a setext underline after such a paragraph makes its last leaf the heading.

/** A top-level paragraph holding this many characters ends before the next line its text picks. */
export const LEAF_CUT = 8192;
// Of the lines that open nothing, about one in CUT_EVERY is picked. A cut picked by the line's
// text, not by the distance from the leaf's start, falls on the same lines again soon after an
// edit, so the leaves after it are found again.
const CUT_EVERY = 8;
// The characters of a line's start that pick it: enough to tell numbered lines apart.
const RANK_CHARS = 24;

/** The parser's leaf parsers; Lezer keeps them on the parser but leaves them out of its typings. */
interface LeafTables {
  leafBlockParsers: readonly (((cx: BlockContext, leaf: LeafBlock) => unknown) | undefined)[];
  blockNames: readonly string[];
}

// A line starting with a letter (or any character past ASCII) at its first column opens no block:
// the leaf after the cut is a paragraph of the same lines.
function opensNothing(text: string): boolean {
  const code = text.charCodeAt(0);
  return (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a) || code >= 0x80;
}

function picked(text: string): boolean {
  let hash = text.length;
  for (let i = 0; i < text.length && i < RANK_CHARS; i++) hash = (hash * 31 + text.charCodeAt(i)) | 0;
  return (hash >>> 3) % CUT_EVERY === 0;
}

/**
 * Ends a long top-level paragraph before a line its text picks (at twice LEAF_CUT before any line
 * that opens nothing), when no leaf parser but the setext heading's follows it: a definition or a
 * table in progress is never cut.
 */
export function paragraphCuts(parser: MarkdownParser): MarkdownConfig {
  const { leafBlockParsers, blockNames } = parser as unknown as LeafTables;
  const setext = leafBlockParsers[blockNames.indexOf('SetextHeading')];
  const setextClass = (setext?.({} as BlockContext, {} as LeafBlock) as object | null)?.constructor;
  if (!setextClass) return {};
  return {
    parseBlock: [
      {
        name: 'DrevaParagraphCut',
        endLeaf: (cx: BlockContext, line: Line, leaf: LeafBlock) =>
          cx.depth === 1 &&
          leaf.content.length >= LEAF_CUT &&
          line.indent === 0 &&
          leaf.parsers.length === 1 &&
          leaf.parsers[0] instanceof setextClass &&
          opensNothing(line.text) &&
          (leaf.content.length >= 2 * LEAF_CUT || picked(line.text)),
      },
    ],
  };
}
