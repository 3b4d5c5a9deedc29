import { describe, expect, it } from 'vitest';
import { dealIntoColumns, parseMasonryCols, parseMasonryGap } from './masonry-layout';

describe('masonry layout values', () => {
  it.each([
    ['2', 2],
    ['5', 3],
    ['0', 3],
    ['', 3],
    ['2x', 3],
  ])('cols %j gives %d', (value, expected) => expect(parseMasonryCols(value)).toBe(expected));

  it.each([
    ['8', 8],
    ['0', 0],
    ['8px', 16],
    ['', 16],
    ['400', 400],
  ])('gap %j gives %d', (value, expected) => expect(parseMasonryGap(value)).toBe(expected));

  it('deals items round-robin, leaving later columns empty when items run out', () => {
    expect(dealIntoColumns(['a', 'b', 'c', 'd'], 3)).toEqual([['a', 'd'], ['b'], ['c']]);
    expect(dealIntoColumns(['a'], 2)).toEqual([['a'], []]);
  });
});
