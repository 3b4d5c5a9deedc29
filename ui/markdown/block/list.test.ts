import { describe, expect, it } from 'vitest';
import { CORE_TABLES, MarkdownTransformer } from '../index';
import { parseListMarker } from './list-marker';

function render(markdown: string): string {
  const transformer = new MarkdownTransformer({ tables: CORE_TABLES });
  return transformer.render(transformer.parse(markdown));
}

describe('items whose marker line is empty', () => {
  // These used to end at the first blank line, and the rest of the list became text.
  const twoParagraphs = '<li>\n<p>a</p>\n<p>b</p>\n</li>';
  it.each([
    [
      'ordered, then an item',
      '1.\n   a\n\n   b\n2. c',
      `<ol>\n${twoParagraphs}\n<li>\n<p>c</p>\n</li>\n</ol>\n`,
    ],
    ['bullet, then an item', '-\n  a\n\n  b\n- c', `<ul>\n${twoParagraphs}\n<li>\n<p>c</p>\n</li>\n</ul>\n`],
    ['two blank lines inside', '-\n  a\n\n\n  b', `<ul>\n${twoParagraphs}\n</ul>\n`],
    ['an unindented line after the blank', '-\n  a\n\nb', '<ul>\n<li>a</li>\n</ul>\n<p>b</p>\n'],
    ['a blank line right after the marker', '-\n\n  foo', '<ul>\n<li></li>\n</ul>\n<p>foo</p>\n'],
  ])('%s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });
});

describe('lists', () => {
  it.each([
    ['tight', '- a\n- b', '<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n'],
    ['loose', '- a\n\n- b', '<ul>\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n</ul>\n'],
    ['new bullet starts a new list', '- a\n+ b', '<ul>\n<li>a</li>\n</ul>\n<ul>\n<li>b</li>\n</ul>\n'],
    [
      'new delimiter starts a new list',
      '1. a\n2) b',
      '<ol>\n<li>a</li>\n</ol>\n<ol start="2">\n<li>b</li>\n</ol>\n',
    ],
    ['start number after a blank line', 'p\n\n7. a', '<p>p</p>\n<ol start="7">\n<li>a</li>\n</ol>\n'],
    ['other start cannot interrupt a paragraph', 'p\n7. a', '<p>p\n7. a</p>\n'],
    ['start 1 interrupts a paragraph', 'p\n1. a', '<p>p</p>\n<ol>\n<li>a</li>\n</ol>\n'],
    ['empty item cannot interrupt a paragraph', 'p\n*', '<p>p\n*</p>\n'],
    ['heading then item 2', '# h\n2. a', '<h1>h</h1>\n<p>2. a</p>\n'],
    [
      'five spaces give indented code',
      '-     code',
      '<ul>\n<li>\n<pre><code>code\n</code></pre>\n</li>\n</ul>\n',
    ],
    ['six spaces keep one', '-      code', '<ul>\n<li>\n<pre><code> code\n</code></pre>\n</li>\n</ul>\n'],
    ['paragraph after a blank ends the list', '- a\n\nb', '<ul>\n<li>a</li>\n</ul>\n<p>b</p>\n'],
    ['nested sublist', '- a\n  - b', '<ul>\n<li>a\n<ul>\n<li>b</li>\n</ul>\n</li>\n</ul>\n'],
    ['empty item then blank ends it', '-\n\n  a', '<ul>\n<li></li>\n</ul>\n<p>a</p>\n'],
    ['empty item takes the indented line', '-\n  a', '<ul>\n<li>a</li>\n</ul>\n'],
    ['lazy continuation', '- a\nb', '<ul>\n<li>a\nb</li>\n</ul>\n'],
  ])('%s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });

  it('keeps one loose list around a definition between items, and the definition resolves', () => {
    expect(render('- a\n\n[r]: /r\n- b\n\n[r]')).toBe(
      '<ul>\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n</ul>\n<p><a href="/r">r</a></p>\n',
    );
  });

  // The item's content once its empty marker line is dropped: a lazy line's test had parsed
  // the lines with that blank line in front, and the content must not be read as those lines.
  it.each([
    ['an underline after two lines', '-\n  a\n  b\n===', '- a\n  b\n==='],
    ['an underline after a title left open', "-\n  [a]: /u 'x\n  [foo\n===", "- [a]: /u 'x\n  [foo\n==="],
    ['lazy lines', '-\n  a\nb\nc', '- a\nb\nc'],
  ])(
    'an item with an empty marker line reads as one with its content on that line: %s',
    (_, empty, inline) => {
      expect(render(empty).replace(/ data-[a-z-]+="[^"]*"/g, '')).toBe(
        render(inline).replace(/ data-[a-z-]+="[^"]*"/g, ''),
      );
    },
  );

  it.each([
    ['- a', { markerColumn: 0, contentStartCol: 2, contentOffset: 2, ordered: false, bulletChar: '-' }],
    ['  10) a', { markerColumn: 2, contentStartCol: 6, contentOffset: 6, start: 10, delimiter: ')' }],
    ['-\ta', { markerColumn: 0, contentStartCol: 4, contentOffset: 2 }],
    ['-a', null],
    ['1234567890. a', null],
    ['    - a', null],
  ])('marker of %j', (line, expected) => {
    const marker = parseListMarker(line);
    if (expected === null) expect(marker).toBeNull();
    else expect(marker).toMatchObject(expected);
  });
});
