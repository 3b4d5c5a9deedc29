import { describe, expect, it } from 'vitest';
import { createNode } from './ast';
import { InlineParser, type InlineParseContext, type ParseResult } from './parser';
import { MarkdownTransformer } from './transformer';
import { CORE_TABLES } from './tables';
import { paragraphShape, renderMarkdown } from './test-helpers';

/** An inline parser that nests a parse of everything after its marker. */
class Nesting extends InlineParser {
  constructor() {
    super('nest', true);
  }
  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '(';
  }
  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult {
    return {
      node: createNode('nest', text.length - index, undefined, ctx.parseInline(text.slice(index + 1))),
      nextIndex: text.length,
    };
  }
}

describe('InlineParseEngine', () => {
  it('caps nested inline parses: the innermost text stays text', () => {
    const transformer = new MarkdownTransformer({
      tables: CORE_TABLES,
      inlineParsers: { 500: new Nesting() },
    });
    const root = transformer.parse('('.repeat(10000) + 'x');
    let node = root.children![0].children![0];
    let depth = 0;
    while (node.type === 'nest' && node.children?.[0]) {
      node = node.children[0];
      depth++;
    }
    expect(depth).toBeLessThan(10000);
    expect(node).toMatchObject({ type: 'text' });
    expect(node.value!.endsWith('(((x')).toBe(true);
  });

  it.each([
    ['10,000 asterisks', '*'.repeat(10000)],
    ['10,000 brackets', '['.repeat(10000)],
    ['5,000 nested strong runs', '**a '.repeat(5000) + ' b**'.repeat(5000)],
    ['10,000 nested tilde pairs', '~~'.repeat(5000) + 'a'],
  ])('survives %s', (_name, text) => {
    expect(() => renderMarkdown(text)).not.toThrow();
  });

  it('hands unknown-parser positions to the text parser', () => {
    expect(paragraphShape('a & b')).toBe('a & b');
  });
});
