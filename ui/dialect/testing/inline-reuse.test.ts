import { describe, expect, it } from 'vitest';
import type { AstNode } from '../../markdown/ast';
import { REUSE_MIN_CHARS } from '../../markdown/inline-reuse';
import { CORE_TABLES } from '../../markdown/tables';
import { MarkdownTransformer, type TransformerOptions } from '../../markdown/transformer';
import { seededRandom } from '../../markdown/testing/random';
import { DEFAULT_TABLES } from '../tables';

// Lines of one long paragraph: reference links in every form, nested and chained brackets,
// shortcut references, front-matter variables, blanks and text outside ASCII.
const LINES = [
  (i: number) => `See [l][r${i}].`,
  (i: number) => `A [shortcut] and [r${i}][] and [a][b][r${i}]`,
  (i: number) => `Nested [a [b] c][r${i}] then [[title]] text`,
  (i: number) => `Blanks\tand  spaces [x] [r${i % 7}]`,
  (i: number) => `Outside ASCII é [ü][r${i}] — ok`,
  (_i: number) => `  indented [l]`,
];
// Typed into the paragraph: text, brackets that make or break links and labels, line breaks.
const PLAIN = ['x', ' ', '[', ']', '][r3]', '\n', '  \n', '\t', 'é', '[[', ']]'];
// And besides: the starts of inline links, marks, code, HTML, escapes, notes, badges,
// attributes, formulas and autolinks, and a blank line that splits the paragraph.
const TYPED = [
  ...PLAIN,
  '(',
  '](/u "t\n")',
  '*',
  '_a_',
  '`',
  '<b>',
  '\\',
  '!',
  '\n\n',
  '[^1]',
  ']{.c}',
  '$x$',
  '~',
  'www.e.com',
];

function document(lines: number): string {
  const paragraph = Array.from({ length: lines }, (_, i) => LINES[i % LINES.length](i)).join('\n');
  const defs = Array.from({ length: 50 }, (_, i) => `[r${i}]: https://e.com/${i}`).join('\n');
  return `---\ntitle: T\n---\n\n${paragraph}\n\n${defs}\n\n[shortcut]: /s\n`;
}

// The inline nodes of each block: what a parse in part must give exactly as a fresh parse.
const inlines = (root: AstNode) => (root.children ?? []).map((block) => block.children ?? []);

describe.each([
  ['the core', CORE_TABLES],
  ['the dialect', DEFAULT_TABLES],
])('a long paragraph parsed again after an edit, with %s', (_name, tables) => {
  const options: TransformerOptions = { tables };

  it.each([1, 2, 3])('gives the nodes and HTML of a fresh parse (seed %i)', (seed) => {
    const next = seededRandom(seed);
    let text = document(1200);
    const start = text.indexOf('See');
    expect(text.length).toBeGreaterThan(2 * REUSE_MIN_CHARS);
    const t = new MarkdownTransformer(options);
    // The first parse in steps, as a document opens; the rest whole, as keys come.
    const steps = t.parseSteps(text, 8);
    let step = steps.next();
    while (!step.done) step = steps.next();
    let before = new Set(inlines(step.value).flat());
    let kept = 0;
    for (let round = 0; round < 40; round++) {
      // Plain keys first, then any: once marks and links stand in the paragraph, less is kept.
      const typed = round < 15 ? PLAIN : TYPED;
      const end = text.indexOf('\n\n[r0]:');
      const at = start + Math.floor(next() * (end - start));
      text =
        next() < 0.75
          ? text.slice(0, at) + typed[Math.floor(next() * typed.length)] + text.slice(at)
          : text.slice(0, at) + text.slice(Math.min(end, at + 1 + Math.floor(next() * 40)));
      const root = t.parse(text);
      const fresh = new MarkdownTransformer(options).parse(text);
      const where = `seed ${seed}, round ${round}`;
      expect(JSON.stringify(inlines(root)), where).toBe(JSON.stringify(inlines(fresh)));
      expect(t.render(root), where).toBe(t.render(fresh));
      const nodes = inlines(root).flat();
      if (round < 15 && nodes.filter((n) => before.has(n)).length > nodes.length / 2) kept++;
      before = new Set(nodes);
    }
    // A plain key leaves most of the paragraph as it was, and the parse keeps those nodes.
    expect(kept).toBeGreaterThan(10);
  });

  // Each long paragraph parsed again keeps its own nodes, however often another was edited since.
  it('keeps the nodes of a long paragraph edited after many edits of another', () => {
    const paragraph = (tag: string) =>
      Array.from({ length: 1500 }, (_, i) => `${tag} words ${i} and [a${i}] [b]`).join('\n');
    const t = new MarkdownTransformer(options);
    const q = paragraph('Q');
    const before = new Set(inlines(t.parse(q)).flat());
    let p = paragraph('P');
    t.parse(p);
    for (let i = 0; i < 6; i++) {
      p = `${p.slice(0, 100 + i)}x${p.slice(100 + i)}`;
      t.parse(p);
    }
    const edited = `${q.slice(0, 200)}y${q.slice(200)}`;
    const root = t.parse(edited);
    const fresh = new MarkdownTransformer(options).parse(edited);
    expect(JSON.stringify(inlines(root))).toBe(JSON.stringify(inlines(fresh)));
    const nodes = inlines(root).flat();
    expect(nodes.filter((n) => before.has(n)).length).toBeGreaterThan(nodes.length / 2);
  });

  // A paragraph of links keeps its nodes by line starts, whatever stands at its two ends: the
  // nodes' reads keep nothing past a link, and a text at the end once made them keep that alone.
  it.each([
    ['ends in text', (i: number) => `See [l][r${i}].`],
    ['ends in a link', (i: number) => `See [l][r${i}]`],
    ['starts and ends in text', (i: number) => `${i} see [l][r${i}] here`],
  ])('keeps most nodes of a paragraph of links that %s after a key in it', (_case, line) => {
    const lines = Array.from({ length: 3000 }, (_, i) => line(i));
    const defs = Array.from({ length: 50 }, (_, i) => `[r${i}]: https://e.com/${i}`).join('\n');
    const at = lines.slice(0, 1500).join('\n').length + 5;
    const old = `${lines.join('\n')}\n\n${defs}\n`;
    const text = `${old.slice(0, at)}x${old.slice(at)}`;
    const t = new MarkdownTransformer(options);
    const before = new Set(inlines(t.parse(old)).flat());
    const root = t.parse(text);
    const fresh = new MarkdownTransformer(options).parse(text);
    expect(JSON.stringify(inlines(root))).toBe(JSON.stringify(inlines(fresh)));
    const nodes = inlines(root).flat();
    expect(nodes.filter((n) => before.has(n)).length).toBeGreaterThan(0.9 * nodes.length);
  });

  // Something opened early in the paragraph and closed by an edit far below: every node from
  // the opening on changes, though the text before the edit's line is as it was.
  it.each([
    ['a bracket', '[a', 'b][r1]'],
    ['a code span', 'a `b', 'b` c'],
    ['an emphasis', 'a *b', 'b* c'],
    ['an inline link, its title running on', '[a](/u "t', 'b")'],
    ['a tag of raw HTML', '<b', 'c="d">'],
    ['a note', '[^', 'n]'],
  ])('takes in %s closed lines below its opening', (_case, opening, closing) => {
    const filler = (i: number) => `plain words here ${i}`;
    const lines = Array.from({ length: 1200 }, (_, i) => filler(i));
    lines[100] = opening;
    const old = `${lines.join('\n')}\n\n[r1]: /r\n\n[^n]: note\n`;
    lines[1000] = closing;
    const text = `${lines.join('\n')}\n\n[r1]: /r\n\n[^n]: note\n`;
    expect(text.length).toBeGreaterThan(REUSE_MIN_CHARS);
    const t = new MarkdownTransformer(options);
    t.parse(old);
    const root = t.parse(text);
    const fresh = new MarkdownTransformer(options).parse(text);
    expect(JSON.stringify(inlines(root))).toBe(JSON.stringify(inlines(fresh)));
    expect(t.render(root)).toBe(t.render(fresh));
  });
});
