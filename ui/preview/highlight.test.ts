import hljs from 'highlight.js/lib/common';
import { describe, expect, it } from 'vitest';
import { highlightWith, LazyHighlighter } from './highlight';

describe('highlightWith', () => {
  it.each([
    ['a known language', 'const a = 1;', 'js', /<span class="hljs-keyword">const<\/span>/],
    ['an unknown language, by detection', 'def f(x):\n    return x', 'no-such-lang', /hljs-/],
    ['no language, by detection', '<div class="a"></div>', '', /hljs-/],
  ])('colours %s', (_name, code, lang, pattern) => {
    expect(highlightWith(hljs, code, lang)).toMatch(pattern);
  });

  it('gives nothing for empty code and escapes markup', () => {
    expect(highlightWith(hljs, '', '')).toBe('');
    expect(highlightWith(hljs, '<script>', 'plaintext')).toBe('&lt;script&gt;');
  });
});

describe('LazyHighlighter', () => {
  it('shows code escaped and notes the miss until loaded, then colours it', async () => {
    const lazy = new LazyHighlighter(() => Promise.resolve(hljs));
    expect(lazy.highlight('<b> a', 'js')).toBe('&lt;b&gt; a');
    expect(lazy.highlight('', '')).toBe('');
    expect([lazy.takeMissed(), lazy.takeMissed()]).toEqual([true, false]);
    await lazy.load();
    expect(lazy.ready).toBe(true);
    expect(lazy.highlight('const a = 1;', 'js')).toBe(highlightWith(hljs, 'const a = 1;', 'js'));
    expect(lazy.takeMissed()).toBe(false);
  });

  it('tries a failed load again', async () => {
    let calls = 0;
    const lazy = new LazyHighlighter(() =>
      ++calls === 1 ? Promise.reject(new Error('offline')) : Promise.resolve(hljs),
    );
    await expect(lazy.load()).rejects.toThrow('offline');
    await lazy.load();
    expect([calls, lazy.ready]).toEqual([2, true]);
  });
});
