import { describe, expect, it } from 'vitest';
import { highlightCodeHtml } from './highlight';

describe('highlightCodeHtml', () => {
  it.each([
    ['a known language', 'const a = 1;', 'js', /<span class="hljs-keyword">const<\/span>/],
    ['an unknown language, by detection', 'def f(x):\n    return x', 'no-such-lang', /hljs-/],
    ['no language, by detection', '<div class="a"></div>', '', /hljs-/],
  ])('colours %s', (_name, code, lang, pattern) => {
    expect(highlightCodeHtml(code, lang)).toMatch(pattern);
  });

  it('gives nothing for empty code and escapes markup', () => {
    expect(highlightCodeHtml('', '')).toBe('');
    expect(highlightCodeHtml('<script>', 'plaintext')).toBe('&lt;script&gt;');
  });
});
