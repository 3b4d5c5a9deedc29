import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import type { Tree } from '@lezer/common';
import { highlightTree } from '@lezer/highlight';
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../../markdown/testing/random';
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

describe('stepped reuse of old trees', () => {
  // The editor's own path: each edit parses as far as the state update does, sometimes further,
  // and the whole tree must then match a parse of the text from scratch.
  it.each([1, 2, 3, 4, 5, 6, 7, 8])('random edits keep the tree of a fresh parse (seed %i)', (seed) => {
    const next = seededRandom(seed);
    let state = EditorState.create({
      doc: randomMarkdown(next, 200 + Math.floor(next() * 300)),
      extensions: language,
    });
    ensureSyntaxTree(state, state.doc.length, 1e9);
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
});
