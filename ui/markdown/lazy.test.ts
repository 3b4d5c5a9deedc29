import { describe, expect, it } from 'vitest';
import type { AstNode } from './ast';
import { BlockParser } from './parser';
import { CORE_TABLES, DEFAULT_TABLES } from './tables';
import { MarkdownTransformer } from './transformer';
import type { ParserTable } from './registry';

/** A seeded generator, so a failing document can be rebuilt from its seed. */
function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Containers that take lazy lines, and what may follow them: plain text most of the time,
// then lines that look ahead or behind (tables, underlines, definitions, fences, lists).
const PREFIXES = ['', '', '', '', '> ', '> ', '>> ', '> > ', '>', '- ', '  ', '    ', '1. ', '> - '];
const BODIES = [
  'b',
  'b',
  'text',
  'a | b',
  '--|--',
  '|-|',
  '---',
  '===',
  '-',
  '=',
  '[a]: /u',
  '[a]:',
  "[a]: /u 'x",
  "/u 'x",
  "y'",
  '```',
  '~~~',
  '$$',
  '$$ x $$',
  '<div>',
  '<a href="x">',
  '# h',
  '* * *',
  '2) x',
  '- ',
  '\tb',
  '      b',
  '',
];

function randomDocument(next: () => number): string {
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)];
  const lines: string[] = [];
  const count = 2 + Math.floor(next() * 25);
  for (let i = 0; i < count; i++) lines.push(next() < 0.1 ? '' : pick(PREFIXES) + pick(BODIES));
  return lines.join('\n');
}

/** Never opens; registered, it makes every trial parse in full, as the lazy test is written. */
class NeverOpens extends BlockParser {
  constructor() {
    super('never_opens', true);
  }

  override canOpenAt(): boolean {
    return false;
  }
}

function shape(nodes: readonly AstNode[] | undefined): unknown {
  return (nodes ?? []).map((node) => [node.type, node.length, node.value, shape(node.children)]);
}

function picture(transformer: MarkdownTransformer, text: string): unknown {
  const root = transformer.parse(text);
  return { tree: shape(root.children), html: transformer.render(root) };
}

describe.each([
  ['core', CORE_TABLES],
  ['full', DEFAULT_TABLES],
] as [string, readonly ParserTable[]][])('lazy continuation with the %s registry', (_name, tables) => {
  const fast = new MarkdownTransformer({ tables });
  const full = new MarkdownTransformer({ tables, blockParsers: { 1: new NeverOpens() } });

  it('gives the trees of trials parsed in full, on random documents', () => {
    for (let seed = 1; seed <= 1500; seed++) {
      const text = randomDocument(random(seed));
      expect({ seed, text, ...(picture(fast, text) as object) }).toEqual({
        seed,
        text,
        ...(picture(full, text) as object),
      });
    }
  });

  it.each([
    ['a line that makes the last quoted line a table header', '> a\n> b | c\n--|--'],
    ['a title closed by a lazy line turns the paragraph into a definition', "> [a]: /u 'x\nb\nc'\nd"],
    ['an underline inside a list item', '- a\n  b\nc\n==='],
    ['a lazy line after a long quoted paragraph', '> a\n' + 'b\n'.repeat(50) + '> ---\nc'],
    ['a fence opened by a quoted line', '> a\nb\n> ```\nc'],
  ])('%s', (_case, text) => {
    expect(picture(fast, text)).toEqual(picture(full, text));
  });
});
