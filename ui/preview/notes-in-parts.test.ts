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

describe('partsIn with the chunks the parts were joined in', () => {
  const parts = ['<li>a</li>', '<li>bb</li>', '<li>a</li>', '<li>ccc</li>', '<li>d</li>'];
  const chunksOf = (step: number, between: string) => {
    const texts: string[] = [];
    for (let i = 0; i < parts.length; i += step) texts.push(parts.slice(i, i + step).join(between));
    return { texts, step, between };
  };
  it.each([
    ['a chunk of one part each', 1, '\n'],
    ['chunks of two, the last of one', 2, '\n'],
    ['one chunk of all', 8, '\n'],
    ['nothing between the parts', 2, ''],
  ])('%s', (_, step, between) => {
    const chunks = chunksOf(step, between);
    expect(partsIn(`<ol>\n${chunks.texts.join('\n')}\n</ol>`, parts, chunks)).toEqual(parts);
  });

  it('gives the parts themselves when a chunk is not in the text', () => {
    const chunks = chunksOf(2, '\n');
    expect(partsIn('<ol>\n<li>a</li>\n</ol>', parts, chunks)).toEqual(parts);
  });
});
