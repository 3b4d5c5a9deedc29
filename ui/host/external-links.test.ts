// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { installExternalLinks } from './external-links';

function click(html: string, capture?: (e: Event) => void): string[] {
  document.body.innerHTML = html;
  const opened: string[] = [];
  const remove = installExternalLinks(document, async (path) => {
    opened.push(path);
    return null;
  });
  // Keeps the emulated document from following the links the script leaves alone.
  const stay = (e: Event) => e.preventDefault();
  document.addEventListener('click', stay);
  if (capture) document.addEventListener('click', capture, { capture: true });
  (document.querySelector('[data-hit]') as HTMLElement).click();
  if (capture) document.removeEventListener('click', capture, { capture: true });
  document.removeEventListener('click', stay);
  remove();
  return opened;
}

describe('installExternalLinks', () => {
  it.each([
    ['<a data-hit target="_blank" href="https://example.com/x">x</a>', ['https://example.com/x']],
    ['<a target="_blank" href="mailto:a@b.c"><span data-hit>m</span></a>', ['mailto:a@b.c']],
    ['<a data-hit target="_blank" href="tel:12345">t</a>', ['tel:12345']],
    ['<a data-hit href="https://example.com/">no target</a>', []],
    ['<a data-hit target="_blank" href="ftp://example.com/">ftp</a>', []],
    ['<a data-hit target="_self" href="http://example.com/">self</a>', []],
  ])('%s opens %j', (html, expected) => {
    expect(click(html)).toEqual(expected);
  });

  it('leaves a link that a capture-phase handler already took alone', () => {
    const html = '<a data-hit target="_blank" href="https://example.com/">x</a>';
    expect(click(html, (e) => e.preventDefault())).toEqual([]);
  });
});
