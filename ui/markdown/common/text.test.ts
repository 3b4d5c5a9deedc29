import { describe, expect, it } from 'vitest';
import {
  escapeHtml,
  htmlAttr,
  isBlankLine,
  isEscaped,
  isWhitespaceOnly,
  normalizeLabel,
  readBackslashEscape,
  skipSpaces,
  toWellFormed,
  trimBlankLines,
  trimWhitespace,
} from './text';

describe('escapeHtml and htmlAttr', () => {
  it.each([
    ['<a href="x">&</a>', '&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;'],
    ["it's", "it's"],
    ['&lt;', '&amp;lt;'],
    [42, '42'],
    // Past a few dozen entities the rest is escaped another way; "&" still first, once.
    ['> '.repeat(40) + '&lt; "a" <b>', '&gt; '.repeat(40) + '&amp;lt; &quot;a&quot; &lt;b&gt;'],
    ['<&>"'.repeat(20) + 'x', '&lt;&amp;&gt;&quot;'.repeat(20) + 'x'],
  ])('%j', (input, output) => {
    expect(escapeHtml(input)).toBe(output);
  });

  it('writes nothing for an empty or absent value', () => {
    expect(htmlAttr('title', '')).toBe('');
    expect(htmlAttr('title', undefined)).toBe('');
    expect(htmlAttr('title', 'a "b"')).toBe(' title="a &quot;b&quot;"');
  });
});

describe('backslashes', () => {
  it.each([
    ['a\\*', 2, true],
    ['a\\\\*', 3, false],
    ['*', 0, false],
  ])('isEscaped(%j, %i)', (text, index, escaped) => {
    expect(isEscaped(text, index)).toBe(escaped);
  });

  it.each([
    ['\\a', { value: '\\', nextIndex: 1 }],
    ['\\*', { value: '*', nextIndex: 2 }],
    ['\\', { value: '\\', nextIndex: 1 }],
    ['\\\n', null],
    ['a', null],
  ])('readBackslashEscape(%j)', (text, result) => {
    expect(readBackslashEscape(text, 0)).toEqual(result);
  });
});

describe('white space', () => {
  it('normalises labels with the full white-space set and lower-casing', () => {
    expect(normalizeLabel('  Foo\tBAR\n')).toBe('foo bar');
    expect(normalizeLabel('\u3000ẞ\u00a0X')).toBe('ß x');
  });

  it('trims the engine set, not only ASCII', () => {
    expect(trimWhitespace('\ufeff\u2028 a b\u205f')).toBe('a b');
  });

  it('treats only spaces, tabs and line ends as blank', () => {
    expect(isBlankLine('')).toBe(true);
    expect(isBlankLine(' \t\r')).toBe(true);
    expect(isBlankLine('\u00a0')).toBe(false);
    expect(trimBlankLines(['', ' ', 'a', '', 'b', '\t'])).toEqual(['a', '', 'b']);
  });

  // Printable ASCII skips the set lookup: the control characters and the wider set still count.
  it.each([
    ['', true],
    [' \t\v\f\r\n', true],
    ['\u00a0\u3000\ufeff\u2028', true],
    [' a ', false],
    ['~', false],
    ['\u007f', false],
    ['\u0085', false],
  ])('isWhitespaceOnly(%j)', (text, only) => {
    expect(isWhitespaceOnly(text)).toBe(only);
    expect(trimBlankLines([text, 'x', text])).toEqual(only ? ['x'] : [text, 'x', text]);
  });

  it.each([
    ['  a', 0, false, 1, 2],
    [' \n a', 0, false, 1, 1],
    [' \n a', 0, true, 1, 3],
    [' \r\n \n a', 0, true, 1, 4],
    [' \r\n \n a', 0, true, 2, 6],
  ])('skipSpaces(%j, %i, %s, %i)', (text, index, allowNewline, max, result) => {
    expect(skipSpaces(text, index, allowNewline, max)).toBe(result);
  });

  it('replaces lone surrogates only', () => {
    expect(toWellFormed('a\ud800b\udc00\ud83d\ude00')).toBe('a\ufffdb\ufffd\ud83d\ude00');
  });
});
