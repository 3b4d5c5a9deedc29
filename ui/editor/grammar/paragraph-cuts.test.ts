import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { type Tree, TreeFragment } from '@lezer/common';
import { highlightTree } from '@lezer/highlight';
import { parser as baseMarkdown } from '@lezer/markdown';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../../markdown/testing/random';
import { boundedParser } from './bounded-work';
import { editorMarkdown } from './editor-markdown';
import { editorHighlightStyle } from './highlight-style';
import { markdownHtml } from './markdown-html';
import { LEAF_CUT } from './paragraph-cuts';
import { SteppedReuseParser } from './stepped-reuse';
import { TYPED } from './testing/random-markdown';

const language = editorMarkdown(markdownHtml);
// The parser without the stepped reuse: what a fresh parse of a text gives.
const plain = (language.language.parser as SteppedReuseParser).inner;

/** A paragraph of numbered lines made by LINE, about SIZE characters long. */
function paragraph(size: number, line: (i: number) => string): string {
  const lines: string[] = [];
  for (let i = 0, length = 0; length < size; i++) {
    lines.push(line(i));
    length += lines[i]!.length + 1;
  }
  return lines.join('\n');
}

/** The names of the top-level nodes of a tree, runs of the same name counted. */
function topLevel(tree: Tree): string {
  const out: [string, number][] = [];
  for (let node = tree.topNode.firstChild; node; node = node.nextSibling) {
    const last = out[out.length - 1];
    if (last?.[0] === node.name) last[1]++;
    else out.push([node.name, 1]);
  }
  return out.map(([name, n]) => (n > 1 ? `${name}×${n}` : name)).join(',');
}

/** The tree in Lezer's notation and every highlighted span, nested languages included. */
function rendering(tree: Tree, doc: string): string {
  const spans: string[] = [tree.toString()];
  highlightTree(tree, editorHighlightStyle, (from, to, classes) => spans.push(`${from}-${to}:${classes}`));
  return spans.join('\n') + `\n${doc.length}`;
}

describe('a long top-level paragraph in the editor grammar', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  // Each row: the lines of a paragraph four cuts long, and the top-level nodes it parses into.
  it.each([
    ['lines of letters', (i: number) => `See [l][r${i}] and more.`, /^Paragraph×\d+$/],
    ['lines of letters past ASCII', (i: number) => `见第 ${i} 行的文字。`, /^Paragraph×\d+$/],
    ['lines of digits', (i: number) => `${i} apples and pears`, /^Paragraph$/],
    ['lines indented by a space', (i: number) => ` word ${i} and more`, /^Paragraph$/],
    ['lines of a quote', (i: number) => `> word ${i} and more`, /^Blockquote$/],
    ['a first line in brackets', (i: number) => (i === 0 ? '[a] b' : `word ${i} and more`), /^Paragraph$/],
    [
      "a table's rows",
      (i: number) => (i === 0 ? '| a | b |' : i === 1 ? '|---|---|' : `w${i} | x`),
      /^Table$/,
    ],
  ])('of %s is cut only before lines that open nothing', (_, line, expected) => {
    const text = paragraph(4 * LEAF_CUT, line);
    expect(topLevel(plain.parse(text))).toMatch(expected);
  });

  // Each row: an edit at the first line of a leaf, as offset from that line's start, length taken
  // and text put in. Each can change where the leaf before it ends, or what it is.
  const atLeafStart: [string, number, number, string][] = [
    ['a space before it', 0, 0, ' '],
    ['a digit before it', 0, 0, '1'],
    ['a bracket before it', 0, 0, '['],
    ['a letter before it', 0, 0, 'x'],
    ['a setext underline before it', 0, 0, '===\n'],
    ['a table header and delimiter row before it', -1, 0, ' | a\n|-|-|'],
    ['its line break taken out', -1, 1, ''],
    ['a line break in it', 3, 0, '\n'],
    ['a blank line before it', 0, 0, '\n'],
  ];
  it.each(atLeafStart.flatMap((row) => [[...row, 'on time'] as const, [...row, 'out of time'] as const]))(
    'gives the tree of a fresh parse after %s (%s, %s, %s, %s)',
    (_, offset, taken, put, clock) => {
      const line = (i: number) => `See line ${i} of [the] paragraph.`;
      let state = EditorState.create({ doc: `${paragraph(6 * LEAF_CUT, line)}\n`, extensions: language });
      const tree = ensureSyntaxTree(state, state.doc.length, 1e9)!;
      if (clock === 'out of time') {
        let now = 0;
        vi.spyOn(Date, 'now').mockImplementation(() => (now += 1000));
      }
      // The first line of each leaf but the first, from the last one up.
      const starts: number[] = [];
      for (let node = tree.topNode.firstChild?.nextSibling; node; node = node.nextSibling)
        starts.push(node.from);
      expect(starts.length).toBeGreaterThan(2);
      for (const start of starts.reverse()) {
        const at = start + offset;
        state = state.update({ changes: { from: at, to: at + taken, insert: put } }).state;
        const text = state.doc.toString();
        const edited = ensureSyntaxTree(state, state.doc.length, 1e9)!;
        expect(rendering(edited, text)).toBe(rendering(plain.parse(text), text));
      }
    },
  );

  // Typed anywhere, mostly at or next to the first line of a leaf: a cut moves or goes, a setext
  // underline or a table makes a leaf something else. The tree of each update, cut off by
  // its time budget or not, must be the tree of a fresh parse.
  const typed = [...TYPED, '===', '\n===\n', '\n---', '-|-', '\n| a | b |\n|---|---|\n', 'Word ', '\nWord '];
  it.each([1, 2, 3, 4, 5, 6].flatMap((seed) => [[seed, 'on time'] as const, [seed, 'out of time'] as const]))(
    'keeps the tree of a fresh parse through random edits (seed %i, %s)',
    (seed, clock) => {
      const next = seededRandom(seed);
      const starts = ['See', 'word', 'Über', '1.', '- ', '[x]', ' ', 'a|b', '='];
      const line = (i: number) => `${starts[i % 17 === 0 ? i % starts.length : 0]} line ${i} [l][r${i}].`;
      let state = EditorState.create({
        doc: `# Title\n\n${paragraph(5 * LEAF_CUT, line)}\n\nafter\n`,
        extensions: language,
      });
      ensureSyntaxTree(state, state.doc.length, 1e9);
      if (clock === 'out of time') {
        let now = 0;
        vi.spyOn(Date, 'now').mockImplementation(() => (now += 1000));
      }
      for (let round = 0; round < 12; round++) {
        const doc = state.doc;
        const leaves: number[] = [];
        const top = ensureSyntaxTree(state, doc.length, 1e9)!.topNode;
        for (let node = top.firstChild; node; node = node.nextSibling) leaves.push(node.from);
        let at = Math.floor(next() * doc.length);
        if (next() < 0.7) {
          const line = doc.lineAt(leaves[Math.floor(next() * leaves.length)]!).number;
          const near = doc.line(Math.min(doc.lines, Math.max(1, line + Math.floor(next() * 3) - 1)));
          at = near.from + Math.floor(next() * Math.min(4, near.length + 1));
        }
        const spec =
          next() < 0.8
            ? { changes: { from: at, insert: typed[Math.floor(next() * typed.length)]! } }
            : { changes: { from: at, to: Math.min(doc.length, at + 1 + Math.floor(next() * 200)) } };
        state = state.update(spec).state;
        const text = state.doc.toString();
        const tree = ensureSyntaxTree(state, state.doc.length, 1e9)!;
        expect(rendering(tree, text), `seed ${seed}, round ${round}`).toBe(
          rendering(plain.parse(text), text),
        );
      }
    },
  );

  it('is parsed again around an edit only, not from its start', () => {
    let read = 0;
    // Asked at every character the inline parse reads.
    const counting = new SteppedReuseParser(
      boundedParser(baseMarkdown.configure({ parseInline: [{ name: 'Reads', parse: () => (read++, -1) }] })),
    );
    const text = paragraph(40 * LEAF_CUT, (i) => `See line ${i} of the paragraph.`);
    const tree = counting.parse(text);
    read = 0;
    // Far from where the stepped reuse cuts the old tree (see `stepped-reuse.ts`).
    const at = text.indexOf('\nSee', (3 * text.length) >> 2) + 2;
    const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [
      { fromA: at, toA: at, fromB: at, toB: at + 1 },
    ]);
    counting.parse(text.slice(0, at) + 'x' + text.slice(at), fragments);
    expect(read).toBeGreaterThan(0);
    expect(read).toBeLessThan(4 * LEAF_CUT);
  });
});
