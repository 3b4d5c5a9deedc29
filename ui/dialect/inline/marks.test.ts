import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../../markdown/transformer';
import { DEFAULT_TABLES } from '../tables';

const t = new MarkdownTransformer({ tables: DEFAULT_TABLES });
const inline = (md: string) => t.render(t.parse(md)).replace(/^<p>|<\/p>\n$/g, '');

describe('sub and sup', () => {
  it.each([
    ['H~2~O', 'H<sub>2</sub>O'],
    ['x^2^', 'x<sup>2</sup>'],
    ['a~b', 'a~b'],
    ['~~', '~~'],
    ['^^', '^^'],
    ['~~del~~', '<del>del</del>'],
    ['x~a^b~', 'x~a^b~'],
    ['x^a~b^', 'x^a~b^'],
    ['~a *b*~', '<sub>a <em>b</em></sub>'],
    ['~a `b`~', '~a <code>b</code>~'],
    ['~a: b~', '~a: b~'],
    ['\\~a~', '~a~'],
    ['~a\nb~', '<sub>a\nb</sub>'],
  ])('renders %j', (md, out) => {
    expect(inline(md)).toBe(out);
  });
});

describe('inline comments', () => {
  it.each([
    ['a %%note%% b', 'a  b'],
    ['%%%%', ''],
    ['%%see: below%%', '%%see: below%%'],
    ['%%a [b]%%', '%%a [b]%%'],
    ['%%open', '%%open'],
  ])('renders %j', (md, out) => {
    expect(inline(md)).toBe(out);
  });

  it('keeps the content in the tree', () => {
    const para = t.parse('%%hidden%%').children?.[0];
    expect(para?.children?.[0]).toMatchObject({
      type: 'inline_comment',
      length: 10,
      props: { content: 'hidden' },
    });
  });
});

describe('badges', () => {
  it.each([
    ['[**beta**]{.tip}', '<span class="dreva-badge tip">**beta**</span>'],
    ['[release]{#latest}', '<span class="dreva-badge" id="latest">release</span>'],
    ['[x]{}', '<span class="dreva-badge">x</span>{}'],
    ['[a &amp; <b>]{.k}', '<span class="dreva-badge k">a &amp;amp; &lt;b&gt;</span>'],
    ['[a [b] c]{.x}', '[a [b] c]{.x}'],
    ['[^1]{.x}', '[^1]{.x}'],
    ['[x] {.y}', '[x] {.y}'],
  ])('renders %j', (md, out) => {
    expect(inline(md)).toBe(out);
  });
});

describe('what ends a delimited scan', () => {
  // a stop inside a subscript (a superscript for the tilde itself) leaves the mark as text
  const marked = (ch: string) =>
    ch === '~' ? inline(`^a${ch}b^`).includes('<sup>') : inline(`~a${ch}b~`).includes('<sub>');

  it.each(['$', '~', '^', '`', '[', '!!', '![', '!video[', '!audio[', '<', '%%', '==', ':', '{'])(
    'stops at %j',
    (stop) => {
      expect(marked(stop)).toBe(false);
    },
  );

  it.each(['*', '_', '&amp;', '\\$', '!', '%', '=', '}', ']', '\n'])('passes %j', (ch) => {
    expect(marked(ch)).toBe(true);
  });
});
