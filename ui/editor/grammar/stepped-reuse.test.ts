import { ensureSyntaxTree, syntaxTree, syntaxTreeAvailable } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import type { Tree } from '@lezer/common';
import { highlightTree } from '@lezer/highlight';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../../markdown/testing/random';
import { INLINE_PIECE } from './bounded-work';
import { editorMarkdown } from './editor-markdown';
import { markdownHtml } from './markdown-html';
import { editorHighlightStyle } from './highlight-style';
import type { SteppedReuseParser } from './stepped-reuse';
import { randomMarkdown, TYPED } from './testing/random-markdown';

const language = editorMarkdown(markdownHtml);
// The plain parser, without the stepped reuse, gives the reference trees.
const plain = (language.language.parser as SteppedReuseParser).inner;

/** The tree in Lezer's notation and every highlighted span, nested languages included. */
function rendering(tree: Tree, doc: string): string {
  const spans: string[] = [tree.toString()];
  highlightTree(tree, editorHighlightStyle, (from, to, classes) => spans.push(`${from}-${to}:${classes}`));
  return spans.join('\n') + `\n${doc.length}`;
}

/** Makes the state update's time budget run out after one step of the parse, until the test ends. */
function expiredClock(): void {
  let clock = 0;
  vi.spyOn(Date, 'now').mockImplementation(() => (clock += 1000));
}

describe('stepped reuse of old trees', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  // The editor's own path: each edit parses as far as the state update does, sometimes further,
  // and the whole tree must then match a parse of the text from scratch. With the clock past
  // every budget, each update's parse is cut off after one step and taken as it stands.
  it.each(
    [1, 2, 3, 4, 5, 6, 7, 8].flatMap((seed) => [[seed, 'on time'] as const, [seed, 'out of time'] as const]),
  )('random edits keep the tree of a fresh parse (seed %i, %s)', (seed, clock) => {
    const next = seededRandom(seed);
    let state = EditorState.create({
      doc: randomMarkdown(next, 200 + Math.floor(next() * 300)),
      extensions: language,
    });
    ensureSyntaxTree(state, state.doc.length, 1e9);
    if (clock === 'out of time') expiredClock();
    for (let round = 0; round < 25; round++) {
      const length = state.doc.length;
      const at = Math.floor(next() * length);
      const spec =
        next() < 0.6
          ? { changes: { from: at, insert: TYPED[Math.floor(next() * TYPED.length)]! } }
          : { changes: { from: at, to: Math.min(length, at + 1 + Math.floor(next() * 60)) } };
      state = state.update(spec).state;
      const roll = next();
      if (roll < 0.3) ensureSyntaxTree(state, Math.floor(next() * state.doc.length), 1e9);
      if (roll > 0.6) {
        const doc = state.doc.toString();
        const tree = ensureSyntaxTree(state, state.doc.length, 1e9)!;
        expect(rendering(tree, doc), `seed ${seed}, round ${round}`).toBe(rendering(plain.parse(doc), doc));
      }
    }
  });

  // A block is decided by its lines and the line after them: a line typed over right below a
  // block makes that block something else, wherever the old tree is cut into pieces.
  it.each([
    ['a setext underline', '==='],
    ['a table delimiter row', '|-|-|'],
    ['a line that continues the paragraph', 'more text'],
  ])('%s typed over the line below a paragraph parses the paragraph again', (_, line) => {
    const filler = Array.from({ length: 400 }, (_, i) => `Filler ${i}.`).join('\n\n');
    // The paragraph spans the cut the pieces make at 2 × 2048.
    const doc = `${filler.slice(0, filler.indexOf('\n\n', 4040))}\n\nx | y\nlines of a paragraph that run on well past the cut at four thousand and ninety-six characters | z\n# Heading\n\nend\n`;
    let state = EditorState.create({ doc, extensions: language });
    ensureSyntaxTree(state, state.doc.length, 1e9);
    const from = doc.indexOf('# Heading');
    state = state.update({ changes: { from, to: from + '# Heading'.length, insert: line } }).state;
    const text = state.doc.toString();
    const tree = ensureSyntaxTree(state, state.doc.length, 1e9)!;
    expect(rendering(tree, text)).toBe(rendering(plain.parse(text), text));
  });

  // A long paragraph that is the whole document: one parse step, in which the update's budget
  // runs out. Its inline HTML is parsed by a nested language.
  const long = 'lantern *orchard* granite <b>meadow</b> harbour '.repeat((4 * INLINE_PIECE) / 16);

  it.each([
    ['on a single line', long],
    ['ending in a line break', `${long}\n`],
  ])('an update out of time in a long paragraph %s leaves nothing to parse again', (_, doc) => {
    let state = EditorState.create({ doc, extensions: language });
    ensureSyntaxTree(state, state.doc.length, 1e9);
    expiredClock();
    state = state.update({ changes: { from: 40, insert: 'x' } }).state;
    const text = state.doc.toString();
    expect(syntaxTreeAvailable(state)).toBe(true);
    expect(rendering(syntaxTree(state), text)).toBe(rendering(plain.parse(text), text));
  });
});
