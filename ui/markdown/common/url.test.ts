import { describe, expect, it } from 'vitest';
import { decodeEntities, isSafeUrl, renderImageHtml, renderLinkHtml, unescapeBackslashes } from './url';

describe('isSafeUrl', () => {
  it.each([
    ['', true],
    [undefined, true],
    ['#top', true],
    ['/root/path', true],
    ['./a', true],
    ['../a', true],
    ['//cdn.example/x', true],
    ['https://example.com', true],
    ['mailto:a@b.c', true],
    ['C:\\files\\a.png', true],
    ['bare file.md', true],
    ['JaVaScRiPt:alert(1)', false],
    ['   data:text/html,x', false],
    ['vbscript:x', false],
    ['file:///etc/passwd', false],
    // Browsers drop tab, LF and CR inside a URL and strip leading controls and spaces.
    ['java\tscript:alert(1)', false],
    ['java\nscript:alert(1)', false],
    ['jav\r\nascript:alert(1)', false],
    ['\u0001\u0002javascript:alert(1)', false],
    ['\u0000 javascript:alert(1)', false],
    ['da\tta:text/html,x', false],
    // They load a document of their own in place of the page.
    ['about:blank', false],
    ['ABOUT:srcdoc', false],
    ['blob:dreva-app://localhost/x', false],
    ['filesystem:x', false],
  ])('%j is safe: %s', (url, safe) => {
    expect(isSafeUrl(url)).toBe(safe);
  });
});

describe('link and image writers', () => {
  it('writes the href as given, escaped, with an optional title', () => {
    expect(renderLinkHtml('https://a.b/?x=1&y="2"', 'text', 'T')).toBe(
      '<a href="https://a.b/?x=1&amp;y=&quot;2&quot;" title="T">text</a>',
    );
    expect(renderLinkHtml('/p', '<b>x</b>')).toBe('<a href="/p"><b>x</b></a>');
  });

  it('keeps only the text of an unsafe link or image', () => {
    expect(renderLinkHtml('java\tscript:x', '<em>t</em>')).toBe('<em>t</em>');
    expect(renderImageHtml('data:image/png;base64,AA', 'a <b>')).toBe('a &lt;b&gt;');
  });

  it('writes images with src, alt and title in order', () => {
    expect(renderImageHtml('a.png', 'Alt "x"', 'T')).toBe(
      '<img src="a.png" alt="Alt &quot;x&quot;" title="T" />',
    );
    expect(renderImageHtml('a.png', '')).toBe('<img src="a.png" alt="" />');
  });
});

describe('destination text', () => {
  it.each([
    ['\\*a\\*', '*a*'],
    ['\\\\', '\\'],
    ['\\a', '\\a'],
    ['a\\', 'a\\'],
  ])('unescapeBackslashes(%j)', (input, output) => {
    expect(unescapeBackslashes(input)).toBe(output);
  });

  it.each([
    ['&amp; &copy;', '& ©'],
    ['&#35; &#x22;', '# "'],
    ['&#0;', '\ufffd'],
    ['&#x110000;', '\ufffd'],
    ['&nosuch; &amp', '&nosuch; &amp'],
    ['&#12345678;', '&#12345678;'],
  ])('decodeEntities(%j)', (input, output) => {
    expect(decodeEntities(input)).toBe(output);
  });
});
