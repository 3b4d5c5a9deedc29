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

/** Turns one character into a "mark" node; declares its characters when given them. */
class Mark extends InlineParser {
  constructor(
    private readonly ch: string,
    private readonly declared: string | undefined,
  ) {
    super('mark', false);
  }
  override openingChars(): string | undefined {
    return this.declared;
  }
  override canOpenAt(text: string, index: number): boolean {
    return text[index] === this.ch;
  }
  override parse(text: string, index: number): ParseResult | null {
    return text[index] === this.ch ? { node: createNode('mark', 1), nextIndex: index + 1 } : null;
  }
  override render(): string {
    return '<mark>';
  }
}

describe('InlineParseEngine', () => {
  // Text runs jump from one declared character to the next: a parser that declares none must
  // still be asked everywhere, and one that declares a character outside ASCII must be asked there.
  it.each([
    ['no characters declared', '7', undefined, '\\<mark>'],
    ['none declared, at a character another parser declares', '&', undefined, '&amp;'],
    ['its character declared', '7', '7', '\\<mark>'],
    ['a character outside ASCII', '§', '§', '\\<mark>'],
  ])('a parser with %s opens in the middle of a text run', (_name, ch, declared, escaped) => {
    const html = renderMarkdown(`ab${ch}cd \\${ch} *e${ch}*`, {
      tables: CORE_TABLES,
      inlineParsers: { 500: new Mark(ch, declared) },
    });
    expect(html).toBe(`<p>ab<mark>cd ${escaped} <em>e<mark></em></p>\n`);
  });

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
