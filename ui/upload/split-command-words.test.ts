import { describe, expect, it } from 'vitest';
import { splitCommandWords } from './split-command-words';

describe('splitCommandWords', () => {
  it.each([
    ['node upload.js', ['node', 'upload.js']],
    ['C:\\tools\\up.exe --fast', ['C:\\tools\\up.exe', '--fast']],
    ['"C:\\Program Files\\up\\up.exe" -q', ['C:\\Program Files\\up\\up.exe', '-q']],
    ["a'b c'd", ['ab cd']],
    ['say "it\'s" \'a "b"\'', ['say', "it's", 'a "b"']],
    ['  a\t\tb  ', ['a', 'b']],
    ['"" \'\'', []],
    ['', []],
    ['run "unclosed  tail', ['run', 'unclosed  tail']],
    ['x "" y', ['x', 'y']],
  ])('%j', (text, words) => {
    expect(splitCommandWords(text)).toEqual(words);
  });
});
