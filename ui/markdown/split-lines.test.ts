import { describe, expect, it } from 'vitest';
import { splitLines } from './split-lines';

describe('splitLines', () => {
  // A last line feed ends the last line and opens none; every other one separates two lines.
  it.each([
    ['', ['']],
    ['\n', ['']],
    ['a', ['a']],
    ['a\n', ['a']],
    ['a\n\n', ['a', '']],
    ['a\r\nb\rc\r', ['a', 'b', 'c']],
    ['\r\n\r\n', ['', '']],
  ])('%j', (text, lines) => expect(splitLines(text)).toEqual(lines));
});
