// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { htmlToMarkdown } from './html-to-markdown';

describe('htmlToMarkdown', () => {
  it.each([
    [
      'bold and a link in a paragraph',
      '<p>Hi <b>bold</b> and <a href="/x?a=1">link</a></p>',
      'Hi **bold** and [link](/x?a=1)',
    ],
    [
      'emphasis, code and an image',
      '<em>e</em> <i>i</i> <code>c</code> <img alt="A" src="a.png"><img>',
      '*e* *i* `c` ![A](a.png)![]()',
    ],
    ['a link without href', '<a>x</a>', '[x]()'],
    ['headings', '<h2>Title</h2><h6>six</h6>', '## Title\n\n###### six'],
    ['ordered list items as dashes', '<ol><li>one</li><li>two</li></ol>', '- one\n- two'],
    ['line breaks', 'a<br>b', 'a\nb'],
    ['pre keeps an inner code span inside the fence', '<pre><code>x = 1</code></pre>', '```\n`x = 1`\n```'],
    ['paragraph runs collapse to one blank line', '<p>a</p><p></p><div>b</div>', 'a\n\nb'],
    ['text passes unescaped', '<p>*not* [em] | x_y_</p>', '*not* [em] | x_y_'],
    [
      'dropped elements and comments',
      '<script>x()</script><style>p{}</style><noscript>n</noscript><!-- c --><span>kept</span>',
      'kept',
    ],
    ['nothing left gives the empty text', '<meta charset="utf-8"><p> </p>', ''],
    ['malformed markup is repaired', '<p><b>open', '**open**'],
    [
      'no-break spaces beside tags, as WebKit hands over a copied selection, become spaces',
      '<p>Some&nbsp;<b>bold</b>&nbsp;words and&nbsp;<a href="/x">a link</a></p>',
      'Some **bold** words and [a link](/x)',
    ],
    ['a preformatted block keeps its no-break spaces', '<pre>a&nbsp;b</pre>', '```\na\u00a0b\n```'],
  ])('%s', (_name, html, expected) => expect(htmlToMarkdown(html)).toBe(expected));

  it.each([
    [
      'a header of th cells and two body rows',
      '<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody><tr><td>1</td><td>2</td></tr><tr><td>3</td><td><b>4</b></td></tr></tbody></table>',
      '| A | B |\n| --- | --- |\n| 1 | 2 |\n| 3 | **4** |',
    ],
    [
      'a wider body row keeps its cells',
      '<table><tr><td>A</td><td>B</td></tr><tr><td>1</td><td>2</td><td>3</td></tr></table>',
      '| A | B |\n| --- | --- |\n| 1 | 2 | 3 |',
    ],
    [
      'line breaks inside a cell become spaces',
      '<table><tr><td>a<br>b</td></tr></table>',
      '| a b |\n| --- |',
    ],
    ['a colspan gives the bare text', '<table><tr><td colspan="1">a</td><td>b</td></tr></table>', 'ab'],
    [
      'a nested table gives the bare text',
      '<table><tr><td><table><tr><td>in</td></tr></table></td></tr></table>',
      'in',
    ],
    ['a table without rows gives nothing', '<table></table>', ''],
  ])('table: %s', (_name, html, expected) => expect(htmlToMarkdown(html)).toBe(expected));

  it('surrounds a table inside text with line breaks', () => {
    expect(htmlToMarkdown('before<table><tr><td>x</td></tr></table>after')).toBe(
      'before\n| x |\n| --- |\n\nafter',
    );
  });
});
