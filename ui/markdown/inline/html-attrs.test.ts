import { describe, expect, it } from 'vitest';
import { renderMarkdown } from '../test-helpers';
import { ATTRIBUTE_TABLES } from '../testing/attribute-tables';

const render = (markdown: string): string => renderMarkdown(markdown, { tables: ATTRIBUTE_TABLES });

describe('attribute lists and highlights', () => {
  it.each([
    ['on emphasis', '*a*{.c #i}', '<p><em id="i" class="c">a</em></p>\n'],
    ['on an image, before " />"', '![a](i.png){width=20}', '<p><img src="i.png" alt="a" width="20" /></p>\n'],
    ['merged into a highlight class', '==a=={.note}', '<p><mark class="dreva-mark note">a</mark></p>\n'],
    ['a handler alone consumes the braces', '*a*{onclick=x}', '<p><em>a</em></p>\n'],
    ['an unclosed quote stays text', '*a*{title="x}', '<p><em>a</em>{title=&quot;x}</p>\n'],
    ['only blanks stay text', '*a*{ }', '<p><em>a</em>{ }</p>\n'],
    ['a second list after a first has no effect', '*a*{.b}{.c}', '<p><em class="b">a</em></p>\n'],
  ])('%s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });

  // With no element before them these used to vanish from the output.
  it.each([
    ['after plain text', 'Hello {name}!', '<p>Hello {name}!</p>\n'],
    ['a code block in prose', 'if (a) {return}', '<p>if (a) {return}</p>\n'],
    ['at the start of a line after an element', '*a*\n{.c}', '<p><em>a</em>\n{.c}</p>\n'],
    ['after a closing tag', '<b>x</b>{.c}', '<p><b>x</b>{.c}</p>\n'],
    ['with markup in a value', 'a {title="<b>"}', '<p>a {title=&quot;&lt;b&gt;&quot;}</p>\n'],
  ])('an attribute list with no element to go to stays text: %s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });

  it.each([
    ['a code span', '==a `b` c=='],
    ['a link', '==a [b](c) d=='],
    ['a brace', '==a {b} c=='],
  ])('a highlight holding %s is no highlight', (_, markdown) => {
    expect(render(markdown)).not.toContain('<mark');
  });

  it('highlights plain text', () => {
    expect(render('x ==a b== y')).toBe('<p>x <mark class="dreva-mark">a b</mark> y</p>\n');
  });
});
