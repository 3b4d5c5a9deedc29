import { describe, expect, it } from 'vitest';
import { parseFootnoteDefLine, scanFootnoteDef } from './footnote-def-line';
import { appendFootnoteBackref, footnoteRefAnchorId } from './footnote-html';

describe('footnote definition lines', () => {
  it.each([
    ['[^a]: note', { id: 'a', content: 'note' }],
    ['   [^a]:\tnote', { id: 'a', content: 'note' }],
    ['[^a]:', { id: 'a', content: '' }],
    ['[^a]:  two', { id: 'a', content: ' two' }],
    ['[^A b]: x', { id: 'A b', content: 'x' }],
    ['[^a]:b', null],
    ['[^a]:b ]: c', null],
    ['[^]: x', null],
    ['    [^a]: x', null],
    ['[a]: x', null],
    ['[^a] x', null],
  ])('%j', (line, expected) => {
    expect(parseFootnoteDefLine(line)).toEqual(expected);
  });

  it('collects one run of non-blank lines', () => {
    const lines = ['x', '[^a]: one', 'two', '  three', '', 'after', '[^b]:', 'b1', '[^c]: c'];
    expect(scanFootnoteDef(lines, 1)).toEqual({ id: 'a', lines: ['one', 'two', '  three'], nextIndex: 4 });
    expect(scanFootnoteDef(lines, 6)).toEqual({ id: 'b', lines: ['b1'], nextIndex: 8 });
    expect(scanFootnoteDef(lines, 8)).toEqual({ id: 'c', lines: ['c'], nextIndex: 9 });
    expect(scanFootnoteDef(lines, 0)).toBeNull();
  });
});

describe('footnote anchors and back links', () => {
  it('numbers anchors after the first reference', () => {
    expect([footnoteRefAnchorId(1, 1), footnoteRefAnchorId(1, 2), footnoteRefAnchorId(3, 1)]).toEqual([
      'footnote-ref-1',
      'footnote-ref-1-2',
      'footnote-ref-3',
    ]);
  });

  const link =
    '<a href="#footnote-ref-2" class="dreva-footnote-backref" aria-label="返回引用">\u21a9\ufe0e</a>';
  it.each([
    ['', `<p>${link}</p>`],
    ['<p>a</p>', `<p>a ${link}</p>`],
    ['<ul>\n<li>a</li>\n</ul>', `<ul>\n<li>a</li>\n</ul>\n<p>${link}</p>`],
  ])('%j', (html, expected) => {
    expect(appendFootnoteBackref(html, 2)).toBe(expected);
  });
});
