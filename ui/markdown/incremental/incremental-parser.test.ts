import { describe, expect, it } from 'vitest';
import { createNode, type AstNode } from '../ast';
import {
  INVALID_RANGE,
  NEXT_HASH_NOT_FOUND,
  PREV_HASH_NOT_FOUND,
  detectOp,
  partitionAstByHash,
  sumChildrenLineLength,
} from './incremental-parser';
import { BlockParser, type BlockParseContext, type ParseResult } from '../parser';
import type { ParserStore } from '../parser-store';
import { splitLines } from '../split-lines';
import { MarkdownTransformer } from '../transformer';

/** A definition-like block: "def KEY VALUE" stores VALUE under KEY (first wins) and is invisible. */
class Def extends BlockParser {
  constructor() {
    super('def', false);
  }
  override canOpenAt(lines: readonly string[], i: number): boolean {
    return lines[i].startsWith('def ');
  }
  override parse(lines: readonly string[], i: number, ctx: BlockParseContext): ParseResult {
    const [, key, value] = lines[i].split(' ');
    if (!ctx.store.has(key)) ctx.store.set(key, value);
    return {
      node: createNode('def', 1, undefined, undefined, { invisible: true, globalEffect: true }),
      nextIndex: i + 1,
    };
  }
}

const ids = (root: AstNode) => root.children!.map((n) => n.props!.id as string);

describe('splitLines', () => {
  it.each([
    ['', ['']],
    ['a', ['a']],
    ['a\n', ['a']],
    ['a\n\n', ['a', '']],
    ['a\r\nb\rc', ['a', 'b', 'c']],
  ])('%j', (text, lines) => {
    expect(splitLines(text)).toEqual(lines);
  });
});

describe('partitionAstByHash', () => {
  const transformer = new MarkdownTransformer();
  const root = transformer.parse('a\n\nb\n\nc');
  const [a, , b, , c] = ids(root);

  it('cuts around the two blocks', () => {
    const { before, middle, after } = partitionAstByHash(root.children!, a, c);
    expect([before.length, middle.length, after.length]).toEqual([1, 3, 1]);
    expect(partitionAstByHash(root.children!, '', b).middle).toHaveLength(2);
    expect(partitionAstByHash(root.children!, b, '').after).toHaveLength(0);
  });

  it.each([
    ['nope', '', PREV_HASH_NOT_FOUND + 'nope'],
    ['', 'nope', NEXT_HASH_NOT_FOUND + 'nope'],
    ['nope', 'nope2', PREV_HASH_NOT_FOUND + 'nope'],
  ])('raises for %j / %j', (prev, next, message) => {
    expect(() => partitionAstByHash(root.children!, prev, next)).toThrow(message);
  });

  it('raises for a range in the wrong order or of one block', () => {
    expect(() => partitionAstByHash(root.children!, b, b)).toThrow(`${INVALID_RANGE}2 nextIdx=2`);
    expect(() => partitionAstByHash(root.children!, c, a)).toThrow(`${INVALID_RANGE}4 nextIdx=0`);
  });

  it('detects the operation and sums lengths, negatives as 0', () => {
    expect([detectOp(true, 3), detectOp(false, 0), detectOp(false, 2)]).toEqual([
      'delete',
      'create',
      'update',
    ]);
    expect(sumChildrenLineLength([createNode('a', 2), createNode('b', -1), createNode('c', 0)])).toBe(2);
  });
});

describe('IncrementalParser', () => {
  const transformer = new MarkdownTransformer({
    blockParsers: { 400: new Def() },
    syntaxOptions: { atx_heading: { slug: true } },
  });

  it('replaces the blocks between two unchanged ones and keeps those objects', () => {
    const root = transformer.parse('a\n\nb\n\nc');
    const [first, , , , last] = root.children!;
    const result = transformer.parseIncremental(root, 'B1\nB2', {
      prevHash: ids(root)[1],
      nextHash: ids(root)[3],
    });
    expect(result.type).toBe('update');
    expect(result.nodes.map((n) => n.type)).toEqual(['paragraph']);
    expect(root.children![0]).toBe(first);
    expect(root.children![root.children!.length - 1]).toBe(last);
    expect(root.length).toBe(6);
    expect(transformer.render(root)).toBe('<p>a</p>\n<p>B1\nB2</p>\n<p>c</p>\n');
  });

  it('creates after the last block, deletes on empty input, re-parses everything without hashes', () => {
    const root = transformer.parse('a');
    expect(transformer.parseIncremental(root, 'b', { prevHash: ids(root)[0], nextHash: '' }).type).toBe(
      'create',
    );
    expect(root.length).toBe(2);
    const removed = transformer.parseIncremental(root, [], { prevHash: ids(root)[0], nextHash: '' });
    expect(removed.type).toBe('delete');
    expect(removed.nodes.map((n) => n.type)).toEqual(['paragraph']);
    expect(root.children).toHaveLength(1);
    const whole = transformer.parseIncremental(root, 'x\n\ny', { prevHash: '', nextHash: '' });
    expect(whole.type).toBe('update');
    expect(root.length).toBe(3);
  });

  it('leaves the root untouched when the partition fails', () => {
    const root = transformer.parse('a\n\nb');
    const children = root.children;
    const store = root.props!.store;
    expect(() => transformer.parseIncremental(root, 'x', { prevHash: 'gone', nextHash: '' })).toThrow(
      PREV_HASH_NOT_FOUND,
    );
    expect(root.children).toBe(children);
    expect(root.props!.store).toBe(store);
  });

  it('keeps old store entries for a slice, lets the slice win, and forgets them for the whole document', () => {
    const root = transformer.parse('def k old\n\ntext');
    transformer.parseIncremental(root, 'more', { prevHash: ids(root)[1], nextHash: '' });
    expect((root.props!.store as ParserStore).get('k')).toBe('old');
    transformer.parseIncremental(root, 'def k new', { prevHash: ids(root)[1], nextHash: '' });
    expect((root.props!.store as ParserStore).get('k')).toBe('new');
    transformer.parseIncremental(root, 'plain', { prevHash: '', nextHash: '' });
    expect((root.props!.store as ParserStore).has('k')).toBe(false);
  });

  it('gives a re-parsed heading the slug a full parse gives it and reports slug changes outside', () => {
    const root = transformer.parse('# Intro\n\npara\n\n# Intro');
    const [, blank, , blank2] = ids(root);
    const quiet = transformer.parseIncremental(root, 'other', { prevHash: blank, nextHash: blank2 });
    expect(quiet.slugsChangedOutside).toBe(false);
    const [, b1, , b2] = ids(root);
    const loud = transformer.parseIncremental(root, '# Intro', { prevHash: b1, nextHash: b2 });
    expect(loud.nodes[0].props!.slug).toBe('Intro-1');
    expect(loud.slugsChangedOutside).toBe(true);
    expect(root.children![4].props!.slug).toBe('Intro-2');
    expect(transformer.render(root)).toBe(
      transformer.render(transformer.parse('# Intro\n\n# Intro\n\n# Intro')),
    );
  });
});

describe('slugs after a re-parse', () => {
  // Each edit retypes the middle heading; the slugs of every heading must be a full parse's.
  const slugged = () => new MarkdownTransformer({ syntaxOptions: { atx_heading: { slug: true } } });
  const slugsOf = (t: MarkdownTransformer, root: AstNode) =>
    [...t.render(root).matchAll(/<h1 id="([^"]*)"/g)].map((m) => m[1]);
  it.each([
    ['a unique heading retyped', ['# one', '# two', '# three'], '# twox'],
    ['a heading made a copy of an earlier one', ['# a', '# b', '# a'], '# a'],
    ['a copy made unique', ['# a', '# a', '# a'], '# c'],
    ['a heading taking a numbered form of another', ['# a', '# b', '# a', '# a'], '# a-1'],
    ['a numbered form given up', ['# a', '# a-1', '# a', '# a-1-1'], '# z'],
    ['a parent base typed', ['# a-1', '# x', '# a-1-1'], '# a'],
  ])('%s', (_name, headings, typed) => {
    const t = slugged();
    const lines = (middle: string) =>
      [headings[0], 'p', middle, 'q', ...headings.slice(2).flatMap((h) => [h, 'r'])].join('\n\n');
    const root = t.parse(lines(headings[1]));
    // Warm the kept records, as a session of keystrokes does.
    const ids = () => (root.children ?? []).map((n) => String(n.props?.id ?? ''));
    const retype = (text: string) => {
      const [, , , blank1, , blank2] = ids();
      t.parseIncremental(root, text, { prevHash: blank1, nextHash: blank2 });
    };
    retype(`${headings[1]} `);
    retype(typed);
    expect(slugsOf(t, root)).toEqual(slugsOf(t, t.parse(lines(typed))));
  });
});
