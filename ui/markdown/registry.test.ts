import { describe, expect, it } from 'vitest';
import { BlockParser, InlineParser } from './parser';
import { PARSER_TYPE_REQUIRED, ParserRegistry } from './registry';
import { CORE_TABLES } from './tables';
import { MarkdownTransformer } from './transformer';

class Named extends InlineParser {}

describe('ParserRegistry', () => {
  it('orders the core tables by priority, high first', () => {
    const registry = new ParserRegistry(CORE_TABLES);
    expect(registry.getInlineParsers().map((p) => p.type)).toEqual([
      'strikethrough',
      'code_span',
      'break',
      'entity',
      'strong',
      'emphasis',
      'image',
      'link_reference_value',
      'link',
      'html_inline',
      'autolink',
      'text',
    ]);
    expect(registry.getBlockParsers().map((p) => p.type)).toEqual([
      'hr',
      'table',
      'blockquote',
      'html_block',
      'code',
      'indented-code',
      'linkReferenceDef',
      'atx_heading',
      'list',
      'setext_heading',
      'paragraph',
    ]);
  });

  it('replaces a parser of the same type where the new priority puts it', () => {
    const registry = new ParserRegistry();
    const replacement = new Named('emphasis', false);
    registry.registerInlineParser(replacement, 10);
    const types = registry.getInlineParsers().map((p) => p.type);
    expect(types.filter((t) => t === 'emphasis')).toHaveLength(1);
    expect(types.slice(-2)).toEqual(['emphasis', 'text']);
    expect(registry.getInlineParser('emphasis')).toBe(replacement);
  });

  it('puts a new type after the parsers of equal priority', () => {
    const registry = new ParserRegistry();
    registry.registerInlineParser(new Named('first'), 600);
    registry.registerInlineParser(new Named('second'), 600);
    const types = registry.getInlineParsers().map((p) => p.type);
    expect(types.slice(types.indexOf('entity'), types.indexOf('entity') + 3)).toEqual([
      'entity',
      'first',
      'second',
    ]);
  });

  it('refuses a parser without a type and stays unchanged', () => {
    const registry = new ParserRegistry();
    const before = registry.getInlineParsers();
    expect(() => registry.registerInlineParser(new Named(''), 1)).toThrow(
      new TypeError(PARSER_TYPE_REQUIRED),
    );
    expect(() => registry.registerBlockParser(undefined as unknown as BlockParser, 1)).toThrow(
      PARSER_TYPE_REQUIRED,
    );
    expect(registry.getInlineParsers()).toEqual(before);
  });

  it('hands both heading parsers the atx_heading options and skips absent entries', () => {
    const registry = new ParserRegistry();
    registry.setOptions({ atx_heading: { slug: true }, setext_heading: { other: 1 }, paragraph: undefined });
    expect(registry.getBlockParser('atx_heading')!.getOptions()).toEqual({ slug: true });
    expect(registry.getBlockParser('setext_heading')!.getOptions()).toEqual({ slug: true });
    registry.setOptions({ atx_heading: {} });
    expect(registry.getBlockParser('atx_heading')!.getOptions()).toEqual({ slug: true });
    registry.setRenderOptions({ sourceLineMap: true });
    expect(registry.getBlockParser('paragraph')!.getOptions()).toEqual({ sourceLineMap: true });
    registry.clearParserOptions();
    expect(registry.getBlockParser('atx_heading')!.getOptions()).toEqual({});
  });

  it('gives every registry its own parser objects', () => {
    const a = new ParserRegistry(CORE_TABLES);
    const b = new ParserRegistry(CORE_TABLES);
    expect(a.getBlockParser('paragraph')).not.toBe(b.getBlockParser('paragraph'));
    const one = new MarkdownTransformer({ syntaxOptions: { atx_heading: { slug: true } } });
    const two = new MarkdownTransformer();
    expect(one.render(one.parse('# A'))).toBe('<h1 id="A">A</h1>\n');
    expect(two.render(two.parse('# A'))).toBe('<h1>A</h1>\n');
  });

  it('says whether every block parser comes from a row that opens locally', () => {
    const registry = new ParserRegistry();
    expect(registry.blockOpenersAreLocal()).toBe(true);
    // Handed in objects of a class of the tables keep it; any other class loses it.
    registry.registerBlockParser(
      new (registry.getBlockParser('paragraph')!.constructor as new () => BlockParser)(),
      0,
    );
    expect(registry.blockOpenersAreLocal()).toBe(true);
    registry.registerBlockParser(new BlockParser('other'), 1);
    expect(registry.blockOpenersAreLocal()).toBe(false);
  });

  it('hands the next parse the parsers and opening characters as they are now', () => {
    // Opens at the characters it is told, so a change of them must reach the engines' tables.
    class Marker extends BlockParser {
      chars = '%';
      override openingChars(): string {
        return this.chars;
      }
      override canOpenAt(lines: readonly string[], index: number): boolean {
        return lines[index].startsWith(this.chars);
      }
      override parse(lines: readonly string[], index: number) {
        return { node: { type: 'marker', length: 1 }, nextIndex: index + 1 };
      }
    }
    class Tilde extends InlineParser {
      override openingChars(): string {
        return '~';
      }
      override canOpenAt(text: string, index: number): boolean {
        return text[index] === '~';
      }
      override parse(_text: string, index: number) {
        return { node: { type: 'tilde', length: 1 }, nextIndex: index + 1 };
      }
    }
    const transformer = new MarkdownTransformer();
    const types = (text: string) => transformer.parse(text).children!.map((n) => n.type);
    const inline = (text: string) => transformer.parse(text).children![0].children!.map((n) => n.type);
    expect(types('%a\n\n!b')).toEqual(['paragraph', 'blank_line', 'paragraph']);
    expect(inline('a~b')).toEqual(['text']);
    const marker = new Marker('marker');
    transformer.registry.registerBlockParser(marker, 2000);
    transformer.registry.registerInlineParser(new Tilde('tilde'), 2000);
    expect(types('%a\n\n!b')).toEqual(['marker', 'blank_line', 'paragraph']);
    expect(inline('a~b')).toEqual(['text', 'tilde', 'text']);
    marker.chars = '!';
    expect(types('%a\n\n!b')).toEqual(['paragraph', 'blank_line', 'marker']);
  });

  it('writes data-hash only for a node with an id while sourceLineMap is on', () => {
    const parser = new BlockParser('x');
    expect(parser.sourceLineAttrs({ type: 'x', length: 1, props: { id: 'a_b' } })).toBe('');
    parser.setOptions({ sourceLineMap: true });
    expect(parser.sourceLineAttrs({ type: 'x', length: 1, props: { id: 'a_b' } })).toBe(' data-hash="a_b"');
    expect(parser.sourceLineAttrs({ type: 'x', length: 1 })).toBe('');
  });
});
