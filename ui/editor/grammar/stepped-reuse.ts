import { Language } from '@codemirror/language';
import { type Input, Parser, type PartialParse, type Tree, TreeFragment } from '@lezer/common';
import { BaseReadParse } from './base-read';

// Lezer's Markdown parser takes unchanged text back from the old tree in whole subtrees no longer
// than a quarter of the text parsed before them. From the document start that is nothing, so the
// text above an edit came back one top-level block at a time: a keystroke cost as much as the
// blocks above it. The same old tree cut into pieces that double in length lets each piece hand
// back subtrees a quarter of its start, so the blocks above an edit return in a few dozen steps.

/** Length of the first piece; shorter fragments are handed over whole. */
const FIRST_PIECE = 2048;
// A reuse run never ends right after these (they can continue), so a cut there would make the
// parser read the block again.
const OPEN_ENDED = new Set(['CodeBlock', 'ListItem', 'BulletList', 'OrderedList']);
const OPEN_ENDED_SKIPS = 4;

/** End of the last top-level block starting before `pos` (tree coordinates), avoiding open-ended ones, or -1. */
function blockEndBefore(tree: Tree, pos: number): number {
  let node = tree.topNode.childBefore(pos);
  for (let i = 0; node && i < OPEN_ENDED_SKIPS && OPEN_ENDED.has(node.name); i++) node = node.prevSibling;
  return node ? node.to : -1;
}

/**
 * How far (tree coordinates) the blocks of an old tree stay as they were whatever follows END,
 * where an edit or the end of a stopped parse lies. A top-level block is decided by its own lines
 * and the line after them, so only the block at END (or the last one before it) and the one before
 * that can change. Lezer alone takes nothing back past the last blank line before an open end;
 * but a piece ending closer to END gave back a block right above an edited line unchanged (a
 * setext underline typed below a paragraph), and in a long run of blocks without blank lines (the
 * leaves of a long paragraph, definitions) the last piece held all the run up to END.
 */
function unchangedBefore(tree: Tree, end: number): number {
  const last = tree.topNode.childBefore(end);
  return last?.prevSibling ? last.prevSibling.from : -1;
}

/**
 * The fragments with each long one cut at top-level block ends into pieces that double in length,
 * and an open-ended one also cut as close to its end as its blocks stay unchanged.
 */
export function steppedFragments(fragments: readonly TreeFragment[]): readonly TreeFragment[] {
  const out: TreeFragment[] = [];
  for (const f of fragments) {
    // No piece but the last may end past the blocks an edit at the open end can change.
    const safe = f.openEnd
      ? blockEndBefore(f.tree, unchangedBefore(f.tree, f.to + f.offset)) - f.offset
      : f.to;
    let from = f.from;
    let cut = false;
    const piece = (end: number) => {
      // Only the first piece keeps a cut start and only the last a cut end: inside, the old
      // tree is whole.
      out.push(new TreeFragment(from, end, f.tree, f.offset, cut ? false : f.openStart, false));
      cut = true;
      from = end;
    };
    for (let at = Math.max(2 * from, from + FIRST_PIECE); at < f.to; at *= 2) {
      const end = blockEndBefore(f.tree, at + f.offset) - f.offset;
      if (end > safe) break;
      if (end > from && end < f.to) piece(end);
    }
    if (f.openEnd && safe > from && safe < f.to) piece(safe);
    out.push(cut ? new TreeFragment(from, f.to, f.tree, f.offset, false, f.openEnd) : f);
  }
  return out;
}

/** A parser that hands another one the old trees in stepped pieces (and tells how far it has read). */
export class SteppedReuseParser extends Parser {
  constructor(readonly inner: Parser) {
    super();
  }

  createParse(
    input: Input,
    fragments: readonly TreeFragment[],
    ranges: readonly { from: number; to: number }[],
  ): PartialParse {
    return new BaseReadParse(this.inner.startParse(input, steppedFragments(fragments), ranges));
  }
}

/** The language with its parser (or PARSER in its place) wrapped; data, name and node types stay those of the language. */
export function withSteppedReuse(language: Language, parser: Parser = language.parser): Language {
  return new Language(language.data, new SteppedReuseParser(parser), [], language.name);
}
