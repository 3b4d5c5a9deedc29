import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import type { Tree } from '@lezer/common';
import { highlightTree } from '@lezer/highlight';
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../../markdown/testing/random';
import { editorMarkdown } from './editor-markdown';
import { markdownHtml } from './markdown-html';
import { editorHighlightStyle } from './highlight-style';
import { randomMarkdown, TYPED } from './testing/random-markdown';
import { treeWindow } from './visible-highlighter';

const language = editorMarkdown(markdownHtml);

function spans(tree: Tree, from: number, to: number): string[] {
  const out: string[] = [];
  highlightTree(tree, editorHighlightStyle, (a, b, cls) => out.push(`${a}-${b}:${cls}`), from, to);
  return out;
}

describe('treeWindow', () => {
  // Trees as the editor holds them: parsed whole, then edited and parsed again from the old one.
  it.each([1, 2, 3, 4, 5, 6])('gives the spans of the whole tree for any range (seed %i)', (seed) => {
    const next = seededRandom(seed);
    let state = EditorState.create({
      doc: randomMarkdown(next, 100 + Math.floor(next() * 300)),
      extensions: language,
    });
    for (let round = 0; round < 12; round++) {
      const tree = ensureSyntaxTree(state, state.doc.length, 1e9)!;
      const length = state.doc.length;
      for (let n = 0; n < 15; n++) {
        const from = Math.floor(next() * length);
        // Ranges of a line, a screen and more; now and then past the end or empty.
        const to = Math.min(length, from + Math.floor(next() ** 3 * 20000));
        expect(spans(treeWindow(tree, from, to), from, to), `seed ${seed}, ${from}-${to}`).toEqual(
          spans(tree, from, to),
        );
      }
      const at = Math.floor(next() * length);
      state = state.update({
        changes: { from: at, insert: TYPED[Math.floor(next() * TYPED.length)]! },
      }).state;
    }
  });

  it('holds only the blocks in range', () => {
    const doc = Array.from({ length: 400 }, (_, i) => `Paragraph ${i}.`).join('\n\n');
    const tree = language.language.parser.parse(doc);
    const from = doc.indexOf('Paragraph 200.');
    const window = treeWindow(tree, from, from + 30);
    expect(window.length).toBe(tree.length);
    expect(window.toString()).toBe('Document(Paragraph,Paragraph)');
  });
});
