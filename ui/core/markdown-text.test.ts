// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { inlineImage, inlineLink } from '../commands/link';
import { DEFAULT_TABLES } from '../dialect/tables';
import { MarkdownTransformer } from '../markdown/transformer';
import { failedUploadNotice, noUploaderNotice } from '../upload/image-link';

const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });

// The document the engine makes of some Markdown, as elements.
function rendered(markdown: string): HTMLElement {
  const body = document.createElement('div');
  body.innerHTML = transformer.render(transformer.parse(markdown));
  return body;
}

// What was typed into the link and image dialogs: the inserted Markdown must read back as exactly that.
const typed: [string, { text: string; url: string; title?: string }][] = [
  ['plain fields', { text: 'site', url: 'https://a.b/c', title: 'T' }],
  ['a bracket in the text', { text: 'a] [b', url: 'https://a.b/' }],
  ['a parenthesis in the address', { text: 'x', url: 'https://a.b/p)(q' }],
  ['a quote in the title', { text: 'x', url: 'https://a.b/', title: 'say "hi") and \\"' }],
  ['markup and a backslash in the text', { text: '<img src=x> `a\\]`', url: 'https://a.b/<x>' }],
  ['character references in the text', { text: 'a &amp; b &#x2F;', url: 'https://a.b/?q=1&r=2' }],
  ['blanks in the address', { text: '', url: 'https://a.b/x y' }],
];

describe('the link and image dialogs write what was typed', () => {
  it.each(typed)('%s, as a link', (_name, answer) => {
    const link = rendered(inlineLink(answer)).querySelector('a')!;
    expect(link.textContent).toBe(answer.text || answer.url);
    expect(decodeURI(link.getAttribute('href')!)).toBe(answer.url);
    expect(link.getAttribute('title') ?? undefined).toBe(answer.title);
    expect(link.querySelector('*')).toBeNull();
  });

  it.each(typed)('%s, as an image', (_name, answer) => {
    const image = rendered(inlineImage(answer)).querySelector('img')!;
    expect(image.getAttribute('alt')).toBe(answer.text);
    expect(decodeURI(image.getAttribute('src')!)).toBe(answer.url);
    expect(image.getAttribute('title') ?? undefined).toBe(answer.title);
  });
});

describe('an upload notice names the file and nothing more', () => {
  const host = '127.0.0.1:48111';
  it.each([
    ['a line break starting a heading and raw HTML', `a\n# Heading\n<img src="http://${host}/x">.png`],
    ['a link and an image', `[x](http://${host}/) ![y](http://${host}/y).png`],
    ['a carriage return and an autolink', `a\r\n<http://${host}/>.png`],
  ])('%s', (_name, name) => {
    for (const notice of [failedUploadNotice(name), noUploaderNotice(name)]) {
      expect(notice.split('\n')).toHaveLength(1);
      const body = rendered(notice);
      expect([...body.children].map((el) => el.tagName)).toEqual(['BLOCKQUOTE']);
      expect(body.querySelectorAll('img, a, h1')).toHaveLength(0);
      expect(body.textContent).toContain(`(${name.replace(/\r?\n/g, ' ')})`);
    }
  });
});
