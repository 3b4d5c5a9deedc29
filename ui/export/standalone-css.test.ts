import { describe, expect, it } from 'vitest';
import { splitCssList, StandaloneCss, urlTokens } from './standalone-css';

const PAGE = 'dreva://app/index.html';
const BASE = 'dreva://app/assets/index.css';

describe('urlTokens and splitCssList', () => {
  it('find addresses in every quoting, but not inside strings', () => {
    const css = `a { background: url("x.png"), URL( 'y.png' ), url(z.png); content: "url(no.png)" }`;
    expect(urlTokens(css).map((t) => t.value)).toEqual(['x.png', 'y.png', 'z.png']);
    expect(urlTokens('b { mask: url("a\\"b.svg") }')[0]!.value).toBe('a"b.svg');
  });

  it('split at top-level commas only', () => {
    expect(splitCssList('url("a,b.woff2") format("woff2"), url(c.woff) format("woff"), local(X)')).toEqual([
      'url("a,b.woff2") format("woff2")',
      'url(c.woff) format("woff")',
      'local(X)',
    ]);
  });
});

describe('StandaloneCss.rewrite', () => {
  const reads: string[] = [];
  const css = new StandaloneCss(PAGE, async (url) => {
    reads.push(url);
    return url.endsWith('gone.svg') ? null : `data:font/woff2;base64,${btoa(url)}`;
  });

  it.each([
    [
      'a relative address of the app',
      'url("fonts/m.woff2")',
      `url("data:font/woff2;base64,${btoa('dreva://app/assets/fonts/m.woff2')}")`,
    ],
    [
      'an absolute address of the app',
      'url(dreva://app/icon.svg)',
      `url("data:font/woff2;base64,${btoa('dreva://app/icon.svg')}")`,
    ],
    ['an address that cannot be read', 'url("gone.svg") no-repeat', 'none no-repeat'],
    ['a web address', 'url("https://cdn.example/a.png")', 'url("https://cdn.example/a.png")'],
    ['a local file', 'url("dreva-file://localhost/a.png")', 'url("dreva-file://localhost/a.png")'],
    ['a data URI', 'url("data:image/png;base64,AA==")', 'url("data:image/png;base64,AA==")'],
  ])('%s', async (_name, value, written) => {
    expect(await css.rewrite(`.x { background: ${value}; }`, BASE)).toBe(`.x { background: ${written}; }`);
  });

  it('reads each address once', async () => {
    reads.length = 0;
    await css.rewrite('.a { b: url(one.svg) } .c { d: url("one.svg") }', BASE);
    expect(reads).toEqual(['dreva://app/assets/one.svg']);
  });
});
