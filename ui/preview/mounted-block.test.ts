// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../markdown/testing/random';
import type { AstNode } from '../markdown';
import { fromAst, parseSingleRootHtml, stripDataHash } from './mounted-block';

// What the search must remove: the expression it stands in for.
const byExpression = (html: string) => html.trim().replace(/\s+data-hash="[^"]*"/g, '');

describe('stripDataHash', () => {
  it.each([
    ['no attribute', '<p>Text.</p>'],
    ['one attribute', '<p data-hash="1a_b">Text.</p>'],
    ['white space around the block', '  \n<p data-hash="1a_b">Text.</p>\n'],
    ['a run of tabs and line breaks before it', '<p\t\n  data-hash="x" class="c">Text.</p>'],
    ['a no-break space before it', '<p\u00a0data-hash="x">Text.</p>'],
    ['none before it', '<pdata-hash="x">Text.</p>'],
    ['an attribute without its closing quote', '<p data-hash="x>Text.</p>'],
    ['one closed, a later one not', '<p data-hash="x"><b data-hash="y>Text.</b></p>'],
    ['two in a row sharing no space', '<p data-hash="1" data-hash="2">Text.</p>'],
    ['nested blocks', '<li><p data-hash="a">x</p><p data-hash="b">y</p></li>'],
    ['the text of the block', '<p>The words data-hash="q" in text.</p>'],
    ['an empty value', '<p data-hash="">Text.</p>'],
    ['a value holding the name', '<p data-hash="data-hash=">Text.</p>'],
  ])('%s', (_name, html) => {
    expect(stripDataHash(html)).toBe(byExpression(html));
  });

  it('removes what the expression removes from random markup', () => {
    const random = seededRandom(46);
    const pieces = [' ', '\t', '\n', '\u00a0', '"', 'a', '<p', '>', 'data-hash="', 'data-hash=', '="'];
    for (let round = 0; round < 2000; round++) {
      let html = '';
      const length = 1 + Math.floor(random() * 12);
      for (let i = 0; i < length; i++) html += pieces[Math.floor(random() * pieces.length)];
      expect(stripDataHash(html), JSON.stringify(html)).toBe(byExpression(html));
    }
  });
});

describe('parseSingleRootHtml', () => {
  // Each text read after the others: what one leaves behind must not reach the next.
  it.each([
    ['one element', '<p>a <b>b</b></p>', '<p>a <b>b</b></p>'],
    ['two elements', '<p>a</p><p>b</p>', null],
    ['white space and a comment around it', '\n<!-- c --><ul><li>x</li></ul>\n', '<ul><li>x</li></ul>'],
    ['text beside it', 'a<p>b</p>', '<p>b</p>'],
    ['text alone', 'just text', null],
    ['nothing', '', null],
    ['a table row, read out of any table', '<tr><td>1</td></tr>', '<tr><td>1</td></tr>'],
  ])('%s', (_, html, expected) => {
    const element = parseSingleRootHtml(document, html);
    expect(element?.outerHTML ?? null).toBe(expected);
    if (element) {
      expect(element.ownerDocument).toBe(document);
      expect(element.parentNode).toBeNull();
    }
  });

  it('gives elements that later readings leave as they are', () => {
    const first = parseSingleRootHtml(document, '<p>first</p>')!;
    parseSingleRootHtml(document, '<p>a</p><p>b</p>');
    const second = parseSingleRootHtml(document, '<div>second</div>')!;
    expect([first.outerHTML, second.outerHTML]).toEqual(['<p>first</p>', '<div>second</div>']);
    expect(second).not.toBe(first);
  });
});

describe('fromAst', () => {
  const node = (type: string, length: number, props?: AstNode['props']): AstNode => ({ type, length, props });
  it('lists the visible children with lines counted over every child', () => {
    const root: AstNode = {
      type: 'root',
      length: 9,
      children: [
        node('paragraph', 2, { id: 'a_1' }),
        node('blank_line', 1, { id: 'b_1' }),
        node('definition', 1, { id: 'c_1', invisible: true }),
        node('heading', 1),
        node('paragraph', -3, { id: 'd_1' }),
        node('list', 4, { id: 'e_1' }),
      ],
    };
    expect(
      fromAst(root).map((b) => [b.hash, b.type, b.startLine, b.endLine, b.node, b.renderedHtml]),
    ).toEqual([
      ['a_1', 'paragraph', 0, 2, root.children![0], ''],
      ['', 'heading', 4, 5, root.children![3], ''],
      ['d_1', 'paragraph', 5, 5, root.children![4], ''],
      ['e_1', 'list', 5, 9, root.children![5], ''],
    ]);
  });

  it('gives nothing for no tree', () => {
    expect(fromAst(null)).toEqual([]);
  });
});
