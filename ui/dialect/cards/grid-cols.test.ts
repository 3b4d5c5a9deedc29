import { describe, expect, it } from 'vitest';
import { parseGridCols } from './grid-cols';

describe('parseGridCols', () => {
  it.each([
    ['', [1, 2, 2]],
    ['3', [3, 3, 3]],
    ['7', [3, 3, 3]],
    ['0', [2, 2, 2]],
    [' 1 ', [1, 1, 1]],
    ['{sm: 1, md: 2, lg: 3}', [1, 2, 3]],
    ["{'sm': '3', lg: 2.7}", [3, 2, 2]],
    ['{sm: 0, md: -1, lg: 9}', [1, 2, 3]],
    ['{sm: 1,', [1, 2, 2]],
    ['two', [1, 2, 2]],
  ])('%j gives sm, md, lg %j', (value, [sm, md, lg]) => {
    expect(parseGridCols(value)).toEqual({ sm, md, lg });
  });
});
