import { describe, expect, it } from 'vitest';
import { createNode, type AstNode } from './ast';
import { contentHashOf, hash } from './block-id';
import { BlockParseEngine } from './block-engine';
import { BlockParser, type BlockParseContext, type ParseResult } from './parser';
import { ParserStore } from './parser-store';
import { ParserRegistry } from './registry';
import { CORE_TABLES } from './tables';
import { MarkdownTransformer } from './transformer';
import { normalizeLineEnds, splitLines } from './split-lines';

/** A block parser driven by a function, for shaping the engine's input. */
class Scripted extends BlockParser {
  constructor(
    type: string,
    strongBreak: boolean,
    private readonly run: (lines: readonly string[], i: number, ctx: BlockParseContext) => ParseResult | null,
  ) {
    super(type, strongBreak);
  }
  override parse(lines: readonly string[], i: number, ctx: BlockParseContext): ParseResult | null {
    return this.run(lines, i, ctx);
  }
}

function engineWith(...parsers: [BlockParser, number][]): BlockParseEngine {
  const registry = new ParserRegistry([]);
  for (const [parser, priority] of parsers) registry.registerBlockParser(parser, priority);
  return new BlockParseEngine(registry, new ParserStore(), () => []);
}

describe('BlockParseEngine', () => {
  it('makes a one-line blank_line node of every line no parser takes', () => {
    const engine = engineWith();
    expect(engine.parse([]).children).toEqual([]);
    const nodes = engine.parseBlocks(['', '', '']);
    expect(nodes.map((n) => [n.type, n.length, n.props?.invisible])).toEqual([
      ['blank_line', 1, true],
      ['blank_line', 1, true],
      ['blank_line', 1, true],
    ]);
    expect(contentHashOf(nodes[0].props!.id as string)).toBe('0');
    expect(new Set(nodes.map((n) => n.props!.id)).size).toBe(3);
  });

  it('fills in lengths and makes invisible nodes for results without a node', () => {
    const engine = engineWith(
      [
        new Scripted('zero', true, (l, i) =>
          l[i] === 'z' ? { node: createNode('zero', 0), nextIndex: i + 2 } : null,
        ),
        2,
      ],
      [new Scripted('silent', true, (l, i) => (l[i] === 's' ? { nextIndex: i + 3 } : null)), 1],
    );
    const nodes = engine.parseBlocks(['z', 'x', 's', 'x', 'x']);
    expect(nodes.map((n) => [n.type, n.length, n.props?.invisible ?? false])).toEqual([
      ['zero', 2, false],
      ['silent', 3, true],
    ]);
  });

  it('moves on when a parser claims a result that does not advance', () => {
    const engine = engineWith([
      new Scripted('stuck', true, (_l, i) => ({ node: createNode('stuck', 0), nextIndex: i })),
      1,
    ]);
    expect(engine.parseBlocks(['a', 'b']).map((n) => n.length)).toEqual([1, 1]);
  });

  it('filters by strongBreak and never counts the paragraph as a breaker', () => {
    const registry = new ParserRegistry(CORE_TABLES);
    const engine = new BlockParseEngine(registry, new ParserStore(), () => []);
    expect(engine.parseBlockAt(['# a'], 0, false).node?.type).toBe('paragraph');
    expect(engine.parseBlockAt(['a'], 0, true).node).toBeUndefined();
    expect(engine.canStrongBreak(['plain'], 0)).toBe(false);
    expect(engine.canStrongBreak(['***'], 0)).toBe(true);
  });

  it('raises containerDepth for nested quotes and restores it', () => {
    const depths: number[] = [];
    const probe = new Scripted('probe', true, (l, i, ctx) => {
      if (l[i] !== 'probe') return null;
      depths.push(ctx.containerDepth);
      return { node: createNode('probe', 1), nextIndex: i + 1 };
    });
    const transformer = new MarkdownTransformer({ tables: CORE_TABLES, blockParsers: { 950: probe } });
    transformer.parse('> > probe\n\nprobe');
    expect(depths).toContain(2);
    expect(depths[depths.length - 1]).toBe(0);
  });

  it('tells parsers where the document starts and which line precedes a slice', () => {
    const seen: [boolean, string | undefined, number][] = [];
    const probe = new Scripted('probe', true, (l, i, ctx) => {
      if (!l[i].startsWith('p')) return null;
      seen.push([ctx.isDocumentStart(l, i), ctx.previousLine(l, i), ctx.nestingDepth]);
      return { node: createNode('probe', 1), nextIndex: i + 1 };
    });
    const transformer = new MarkdownTransformer({ tables: CORE_TABLES, blockParsers: { 950: probe } });
    const root = transformer.parse('p1\np2\n\n> p3\n\nx');
    expect(seen).toEqual([
      [true, undefined, 1],
      [false, 'p1', 1],
      [false, undefined, 2],
    ]);
    const single = transformer.parse('p1');
    seen.length = 0;
    const ids = root.children!.map((n) => n.props!.id as string);
    transformer.parseIncremental(root, 'p4', { prevHash: ids[2], nextHash: ids[4], previousLine: '' });
    transformer.parseIncremental(single, 'p5', { prevHash: '', nextHash: '' });
    expect(seen).toEqual([
      [false, '', 1],
      [true, undefined, 1],
    ]);
  });
});

describe('joinLines', () => {
  // The document's own lines come back as slices of its text: every range must read as a join.
  it.each([['a\n\nbb\nccc'], ['a\r\nb\rc\n'], ['\n\n'], ['x']])('slices %j as a join would', (text) => {
    const source = normalizeLineEnds(text);
    const lines = splitLines(source);
    const engine = engineWith();
    engine.parse(lines, source);
    const copy = [...lines];
    for (let from = 0; from <= lines.length; from++) {
      for (let to = from; to <= lines.length; to++) {
        const joined = lines.slice(from, to).join('\n');
        expect(engine.joinLines(lines, from, to)).toBe(joined);
        expect(engine.joinLines(copy, from, to)).toBe(joined);
      }
    }
  });

  // Blocks of the document are hashed from its text: each id must carry its own lines' hash.
  it.each([
    ['# a\n\npara\ngraph\n\n    code\n- x\n- y\n'],
    ['a\r\n\r\n> b\r> c'],
    ['\u4e2d\u00e9 \ud83d\ude00\n\nz'],
  ])('gives the blocks of %j the hash of their lines', (text) => {
    const lines = splitLines(text);
    const root = new MarkdownTransformer().parse(text);
    let at = 0;
    for (const node of root.children ?? []) {
      expect(contentHashOf(node.props!.id as string)).toBe(hash(lines.slice(at, at + node.length).join('')));
      at += node.length;
    }
    expect(at).toBe(lines.length);
  });
});

describe('first-character dispatch of block parsers', () => {
  /** Opens at lines whose first character is "§" or "7", declaring what it is given. */
  class Marked extends BlockParser {
    constructor(private readonly declared: string | undefined) {
      super('marked', true);
    }
    override openingChars(): string | undefined {
      return this.declared;
    }
    override canOpenAt(lines: readonly string[], index: number): boolean {
      return /^\s*[§7]/.test(lines[index] ?? '');
    }
    override parse(lines: readonly string[], index: number): ParseResult {
      return { node: createNode('marked', 1), nextIndex: index + 1 };
    }
  }

  // A parser that declares nothing is asked at every line, one outside ASCII and after blanks
  // included; one that declares a character is asked where a line starts with it.
  it.each([
    ['no characters declared', undefined, ['§', '  7', '\t§x', 'a']],
    ['its character declared', '7', ['7', '   7x', 'a']],
  ])('a parser with %s opens where it says', (_name, declared, lines) => {
    const engine = engineWith([new Marked(declared), 2], [new Scripted('other', true, () => null), 1]);
    const types = engine.parseBlocks(lines).map((n) => n.type);
    expect(types).toEqual(lines.map((line) => (/^\s*[§7]/.test(line) ? 'marked' : 'blank_line')));
  });

  // Skipping parsers at blank lines must not skip one that takes them.
  it('asks a parser that declares nothing at blank lines unless it says it never opens there', () => {
    const gap = (opens: boolean) =>
      new (class extends Scripted {
        override opensAtBlankLine(): boolean {
          return opens;
        }
      })('gap', true, (lines, i) =>
        lines[i].trim() === '' ? { nextIndex: i + 1, node: createNode('gap', 1) } : null,
      );
    const lines = ['a', '', ' \t', 'b'];
    expect(
      engineWith([gap(true), 1])
        .parseBlocks(lines)
        .map((n) => n.type),
    ).toEqual(['blank_line', 'gap', 'gap', 'blank_line']);
    expect(
      engineWith([gap(false), 1])
        .parseBlocks(lines)
        .map((n) => n.type),
    ).toEqual(Array(4).fill('blank_line'));
  });
});

describe('nesting caps', () => {
  const transformer = new MarkdownTransformer();

  function depthOf(nodes: readonly AstNode[] | undefined, type: string): number {
    let best = 0;
    for (const node of nodes ?? []) {
      const inner = depthOf(node.children, type);
      best = Math.max(best, node.type === type ? inner + 1 : inner);
    }
    return best;
  }

  it('keeps 10,000 nested quote markers from overflowing; the deepest ones stay text', () => {
    const root = transformer.parse('>'.repeat(10000) + ' deep');
    const depth = depthOf(root.children, 'blockquote');
    expect(depth).toBeGreaterThan(10);
    expect(depth).toBeLessThan(10000);
    expect(transformer.render(root)).toContain('&gt;&gt;&gt; deep');
  });

  it('caps nested quotes spread over many lines', () => {
    const text = Array.from({ length: 1000 }, (_, i) => '> '.repeat(i + 1) + 'a').join('\n');
    const root = transformer.parse(text);
    expect(root.children!.reduce((sum, n) => sum + n.length, 0)).toBe(1000);
  });
});
