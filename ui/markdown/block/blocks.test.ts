import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../transformer';
import { renderMarkdown } from '../test-helpers';
import { parseAtxLine } from './atx-heading';
import { stripQuoteMarker } from './blockquote';
import { setextUnderlineLevel } from './setext-heading';
import { isThematicBreak } from './thematic-break';

describe('ATX headings', () => {
  it.each([
    ['# foo ##', { level: 1, text: 'foo' }],
    ['## foo#', { level: 2, text: 'foo#' }],
    ['### ###', { level: 3, text: '' }],
    ['# foo \\#', { level: 1, text: 'foo \\#' }],
    ['#', { level: 1, text: '' }],
    ['   ###### six', { level: 6, text: 'six' }],
    ['#5 bolt', null],
    ['####### seven', null],
    ['    # indented', null],
    ['#\tfoo', { level: 1, text: 'foo' }],
  ])('%j', (line, result) => {
    expect(parseAtxLine(line)).toEqual(result);
  });

  it('renders the escaped final "#" as text', () => {
    expect(renderMarkdown('# foo \\#')).toBe('<h1 id="foo">foo #</h1>\n');
  });
});

describe('setext headings', () => {
  it.each([
    ['=', 1],
    ['  ---  ', 2],
    ['= =', -1],
    ['    ===', -1],
    ['-a', -1],
  ])('underline %j', (line, level) => {
    expect(setextUnderlineLevel(line)).toBe(level);
  });

  it.each([
    ['Foo\nbar\n===', '<h1 id="Foo-bar">Foo\nbar</h1>\n'],
    ['===\n---', '<h2 id="">===</h2>\n'],
    ['text\n- item\n---', '<h2 id="text-item">text\n- item</h2>\n'],
    ['a  \nb\n---', '<h2 id="a-b">a<br />\nb</h2>\n'],
    ['> a\n> ===', '<blockquote>\n<p>a\n===</p>\n</blockquote>\n'],
    ['a\n\n===', '<p>a</p>\n<p>===</p>\n'],
  ])('%j', (input, html) => {
    expect(renderMarkdown(input)).toBe(html);
  });
});

describe('thematic breaks', () => {
  it.each([
    ['***', true],
    [' - - -', true],
    ['___\t', true],
    ['**', false],
    ['    ---', false],
    ['-*-', false],
    ['   _ _ _', true],
    ['\t---', false],
    ['- - - x', false],
  ])('%j', (line, result) => {
    expect(isThematicBreak(line)).toBe(result);
  });

  it('agrees with the pattern of the rule on every line of up to six blanks, marks and letters', () => {
    const pattern = /^( {0,3})([-*_])([ \t]*\2){2,}[ \t]*$/;
    const alphabet = [' ', '\t', '-', '*', '_', 'a'];
    const lines = [''];
    for (let k = 0; lines[k].length < 6; k++) for (const ch of alphabet) lines.push(lines[k] + ch);
    for (const line of lines) expect(isThematicBreak(line), JSON.stringify(line)).toBe(pattern.test(line));
  });

  it('wins over a setext underline and a list-like line', () => {
    expect(renderMarkdown('* * *')).toBe('<hr />\n');
    expect(renderMarkdown('a\n- - -')).toBe('<p>a</p>\n<hr />\n');
  });
});

describe('block quotes', () => {
  it.each([
    ['>\tfoo', '  foo'],
    ['> a', 'a'],
    ['>a', 'a'],
    ['   >  b', ' b'],
    // Tabs after the first expand as if the content began at column 0.
    [' >\t\tc', '     c'],
  ])('stripQuoteMarker(%j)', (line, content) => {
    expect(stripQuoteMarker(line)).toBe(content);
  });

  it.each([
    ['> a\n>\n> b', '<blockquote>\n<p>a</p>\n<p>b</p>\n</blockquote>\n'],
    ['> a\nlazy', '<blockquote>\n<p>a\nlazy</p>\n</blockquote>\n'],
    ['> a\n---', '<blockquote>\n<p>a</p>\n</blockquote>\n<hr />\n'],
    ['>', '<blockquote>\n</blockquote>\n'],
    ['> # h\nlazy', '<blockquote>\n<h1 id="h">h</h1>\n</blockquote>\n<p>lazy</p>\n'],
    ['> > a\nb', '<blockquote>\n<blockquote>\n<p>a\nb</p>\n</blockquote>\n</blockquote>\n'],
  ])('%j', (input, html) => {
    expect(renderMarkdown(input)).toBe(html);
  });

  it('counts the blank line that ends it', () => {
    const root = new MarkdownTransformer().parse('> a\n\nb');
    expect(root.children!.map((n) => [n.type, n.length])).toEqual([
      ['blockquote', 2],
      ['paragraph', 1],
    ]);
  });

  it('does not let a trial parse write definitions into the store', () => {
    const transformer = new MarkdownTransformer();
    const root = transformer.parse('> a\nb');
    expect([...(root.props!.store as { getAll(): Map<string, unknown> }).getAll().keys()]).toEqual([]);
  });
});

describe('paragraphs', () => {
  it.each([
    ['a\n             b', '<p>a\nb</p>\n'],
    ['   a  ', '<p>a</p>\n'],
    ['a\n# h', '<p>a</p>\n<h1 id="h">h</h1>\n'],
    ['a\n    # not', '<p>a\n# not</p>\n'],
    ['a\n> q', '<p>a</p>\n<blockquote>\n<p>q</p>\n</blockquote>\n'],
  ])('%j', (input, html) => {
    expect(renderMarkdown(input)).toBe(html);
  });
});
