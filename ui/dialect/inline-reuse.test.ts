import { describe, expect, it } from 'vitest';
import type { AstNode } from '../markdown/ast';
import { InlineParseEngine } from '../markdown/inline-engine';
import { readStart, REUSE_MIN_CHARS } from '../markdown/inline-reuse';
import type { InlineParser } from '../markdown/parser';
import { ParserStore } from '../markdown/parser-store';
import { ParserRegistry } from '../markdown/registry';
import { seededRandom } from '../markdown/testing/random';
import { MarkdownTransformer } from '../markdown/transformer';
import { DEFAULT_TABLES } from './tables';

const transformer = () => new MarkdownTransformer({ tables: DEFAULT_TABLES });
// A tree as text, without the block ids, which differ between any two parses.
const shape = (node: AstNode): unknown => ({
  type: node.type,
  value: node.value,
  length: node.length,
  props:
    node.props && Object.fromEntries(Object.entries(node.props).filter(([k]) => k !== 'id' && k !== 'store')),
  children: node.children?.map(shape),
});

// A long paragraph of formulas with text between them, whose parse is known to read little; the
// edits bring in marks that open, close or escape something across it, and marks whose parse may
// read anything. A line break is followed by a word, so that no blank line cuts the paragraph.
const BETWEEN = [' ', '  ', ' word ', '\nw ', '  \nw ', ' $y$ '];
const EDITS = ['x', ' ', '$', '$$', '\\', '\\$', '*', '`', '[a]', '&amp;', '{.c}', '\n', '}', '$z$', ''];

function pick<T>(list: readonly T[], next: () => number): T {
  return list[Math.floor(next() * list.length)];
}

// A paragraph past the length whose parse is kept.
function longText(next: () => number): string {
  const parts: string[] = [];
  for (let size = 0, i = 0; size < REUSE_MIN_CHARS + 2000; i++) {
    const part = `$x_{${i}}^2$${next() < 0.85 ? ' and ' : pick(BETWEEN, next)}`;
    parts.push(part);
    size += part.length;
  }
  return `p ${parts.join('')} q`;
}

const paragraphOf = (root: AstNode) => root.children!.find((n) => n.type === 'paragraph');

describe('a long paragraph parsed again after an edit', () => {
  it('gives the nodes a fresh parse gives, keeping most of them', () => {
    let kept = 0;
    let total = 0;
    for (let seed = 1; seed <= 12; seed++) {
      const next = seededRandom(seed);
      const live = transformer();
      let text = longText(next);
      let before = paragraphOf(live.parse(text))?.children ?? [];
      for (let step = 0; step < 15; step++) {
        const at = Math.floor(next() * text.length);
        const cut = next() < 0.3 ? Math.floor(next() * 4) : 0;
        text = text.slice(0, at) + pick(EDITS, next) + text.slice(at + cut);
        const got = live.parse(text);
        const want = transformer().parse(text);
        expect(shape(got), `seed ${seed} step ${step}`).toEqual(shape(want));
        const after = paragraphOf(got)?.children ?? [];
        const old = new Set(before);
        kept += after.filter((n) => old.has(n)).length;
        total += after.length;
        before = after;
      }
    }
    // The comparison means little unless most nodes were kept from the parse before.
    expect(kept).toBeGreaterThan(total / 2);
  });

  it.each([
    ['inside a formula', (t: string) => t.indexOf('x_{400}') + 2, 'y'],
    ['between two formulas', (t: string) => t.indexOf(' and $x_{401}'), 'or'],
    ['a dollar that opens a formula', (t: string) => t.indexOf(' and $x_{402}') + 1, '$'],
    ['a backslash before a dollar', (t: string) => t.indexOf('$x_{403}'), '\\'],
    ['at the start', () => 0, 'a '],
    ['at the end', (t: string) => t.length, ' $b'],
  ])('an edit %s', (_, where, insert) => {
    const text = Array.from({ length: 2000 }, (__, i) => `$x_{${i}}^2$`).join(' and ');
    const live = transformer();
    live.parse(text);
    const at = where(text);
    const edited = text.slice(0, at) + insert + text.slice(at);
    expect(shape(live.parse(edited))).toEqual(shape(transformer().parse(edited)));
  });

  it('takes the parse again when the options change', () => {
    const text = Array.from({ length: 2000 }, (_, i) => `$x_{${i}}^2$`).join(' and ');
    const live = transformer();
    const first = paragraphOf(live.parse(text))!.children!;
    live.registry.setOptions({ math_inline: { any: true } });
    const again = paragraphOf(live.parse(text))!.children!;
    expect(again[0]).not.toBe(first[0]);
    expect(shape({ type: 'p', length: 0, children: again })).toEqual(
      shape({ type: 'p', length: 0, children: first }),
    );
  });
});

describe('what a parser says its answer at an index reads', () => {
  const registry = new ParserRegistry(DEFAULT_TABLES);
  const engine = new InlineParseEngine(registry, new ParserStore());
  const declared = registry.getInlineParsers().filter((p) => p.reach('', 0) !== undefined);
  const answer = (p: InlineParser, text: string, index: number) => {
    const result = p.canOpenAt(text, index, engine.ctx) ? p.parse(text, index, engine.ctx) : null;
    return JSON.stringify(result && { node: result.node, next: result.nextIndex });
  };
  const ALPHABET = ['$', '$', '\\', ' ', ' ', '\t', '\n', 'a', 'x'];

  it('is declared by inline math and line ends', () => {
    expect(declared.map((p) => p.type).sort()).toEqual(['break', 'math_inline']);
  });

  it('gives the same answer whatever stands outside what it read', () => {
    const next = seededRandom(7);
    for (let round = 0; round < 3000; round++) {
      const text = Array.from({ length: 4 + Math.floor(next() * 12) }, () => pick(ALPHABET, next)).join('');
      for (const parser of declared) {
        const chars = parser.openingChars() ?? '';
        for (let index = 0; index < text.length; index++) {
          if (!chars.includes(text[index])) continue;
          const reach = parser.reach(text, index)!;
          const start = readStart(text, index);
          const want = answer(parser, text, index);
          // Another tail from the reach on (unless the end itself was read), and another head
          // before the first character read.
          if (reach <= text.length) {
            const tail = text.slice(0, reach) + pick(ALPHABET, next) + text.slice(reach + 1);
            expect(answer(parser, tail, index), `${parser.type} ${JSON.stringify(text)} ${index}`).toBe(want);
          }
          if (start > 0) {
            const head = `${pick(ALPHABET, next)}${text.slice(start)}`;
            const moved = index - start + 1;
            const shifted = answer(parser, head, moved);
            expect(shifted.replace(/"next":\d+/, ''), `${parser.type} ${JSON.stringify(text)} ${index}`).toBe(
              want.replace(/"next":\d+/, ''),
            );
          }
        }
      }
    }
  });
});
