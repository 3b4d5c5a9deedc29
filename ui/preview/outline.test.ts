import { describe, expect, it } from 'vitest';
import type { AstNode } from '../markdown';
import { buildTocTree, headingPlainText } from './outline';

// Heading nodes whose inline content is one raw HTML piece, rendered as it stands.
const heading = (level: number, html: string, slug?: string): AstNode => ({
  type: 'atx_heading',
  length: 1,
  props: { level, slug },
  children: [{ type: 'raw', length: 0, value: html }],
});
const ctx = {
  renderInline: (nodes: AstNode[] | undefined) => (nodes ?? []).map((n) => n.value).join(''),
  renderBlock: () => '',
};
const doc = (...children: AstNode[]): AstNode => ({ type: 'root', length: children.length, children });
const shape = (items: ReturnType<typeof buildTocTree>): unknown =>
  items.map((i) => (i.children.length ? [i.text, shape(i.children)] : i.text));

describe('buildTocTree', () => {
  it.each([
    ['levels 1,3,2,1 nest the 3 and the 2 under the first', [1, 3, 2, 1], [['A', ['B', 'C']], 'D']],
    ['a level-3 heading before a level-1 one gives two roots', [3, 1], ['A', 'B']],
    ['equal levels are siblings', [2, 2], ['A', 'B']],
  ])('%s', (_name, levels, expected) => {
    const root = doc(...levels.map((l, i) => heading(l, 'ABCD'[i])));
    expect(shape(buildTocTree(root, ctx))).toEqual(expected);
  });

  it('lists only top-level headings and takes the slug as id', () => {
    const quoted: AstNode = { type: 'blockquote', length: 1, children: [heading(1, 'inside')] };
    const root = doc(heading(1, 'Top', 'top'), quoted, { ...heading(2, 'Setext'), type: 'setext_heading' });
    const toc = buildTocTree(root, ctx);
    expect(toc).toEqual([
      { level: 1, text: 'Top', id: 'top', children: [{ level: 2, text: 'Setext', id: '', children: [] }] },
    ]);
  });
});

describe('headingPlainText', () => {
  it.each([
    ['<img src="x.png" alt="pic">', ''],
    ['Tom &amp; Jerry', 'Tom & Jerry'],
    ['a<br>b<BR />c', 'a b c'],
    ['  <em>x</em>\n\ty  ', 'x y'],
    ['&lt;b&gt;', '<b>'],
    ['one two  three', 'one two three'],
    ['a\u00a0b', 'a b'],
    ['a&#9;b', 'a b'],
  ])('%j gives %j', (html, text) => {
    expect(headingPlainText(html)).toBe(text);
  });
});
