import { describe, expect, it } from 'vitest';
import { partsIn } from './notes-in-parts';

describe('partsIn', () => {
  const list = (items: string[]) => `<ol>\n${items.join('\n')}\n</ol>`;
  // Slices where the parts stand, the parts themselves where they do not: equal texts either way.
  it.each([
    [
      'parts in order',
      list(['<li>a</li>', '<li>b</li>', '<li>c</li>']),
      ['<li>a</li>', '<li>b</li>', '<li>c</li>'],
    ],
    ['one part', list(['<li>a</li>']), ['<li>a</li>']],
    ['no part', list([]), []],
    [
      'equal parts',
      list(['<li>a</li>', '<li>a</li>', '<li>a</li>']),
      ['<li>a</li>', '<li>a</li>', '<li>a</li>'],
    ],
    [
      'a part also inside the one before',
      '<ol><li><i>x</i></li><i>x</i></ol>',
      ['<li><i>x</i></li>', '<i>x</i>'],
    ],
    ['a part not in the text', list(['<li>a</li>', '<li>b</li>']), ['<li>a</li>', '<li>x</li>']],
    ['parts out of order', list(['<li>b</li>', '<li>a</li>']), ['<li>a</li>', '<li>b</li>']],
    ['a part left out', list(['<li>a</li>', '<li>c</li>']), ['<li>a</li>', '<li>b</li>', '<li>c</li>']],
    [
      'more between later parts',
      '<ol><li>a</li>\n<li>b</li>\n\n<li>c</li></ol>',
      ['<li>a</li>', '<li>b</li>', '<li>c</li>'],
    ],
  ])('%s', (_, joined, parts) => {
    expect(partsIn(joined, parts)).toEqual(parts);
  });
});
