import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';

describe('image card', () => {
  it('renders image, linked title, author and date, and the description attribute', () => {
    const header = 'title="A <b>" image="/p.png" link="/post" author="Ann" date="2024" desc="About"';
    expect(renderMarkdown(md(`::: image-card ${header}`, ':::'))).toBe(
      md(
        '<div class="dreva-image-card">',
        '<div class="dreva-image-card__media">',
        '<img src="/p.png" alt="A &lt;b&gt;" loading="lazy">',
        '<div class="dreva-image-card__info"><h3 class="dreva-image-card__title"><a href="/post" target="_blank" rel="noopener noreferrer">A <b></a></h3>',
        '<p class="dreva-image-card__copyright"><span>Ann</span><span> | </span><span>2024</span></p>',
        '<p class="dreva-image-card__description">About</p></div>',
        '</div>',
        '</div>',
        '',
      ),
    );
  });

  it.each([
    ['date="2024"', '<p class="dreva-image-card__copyright"><span>2024</span></p>'],
    ['description="ignored"', '<div class="dreva-image-card__description"><p>Body text</p></div>'],
  ])('%j with a body', (header, part) => {
    const html = renderMarkdown(md(`::: image-card ${header}`, 'Body text', ':::'));
    expect(html).toContain(part);
    expect(html).not.toContain('ignored');
  });

  it('leaves out an unsafe image and link, and is made even with every value empty', () => {
    expect(renderMarkdown(md('::: image-card image="javascript:x" link="vbscript:y" title="T"', ':::'))).toBe(
      md(
        '<div class="dreva-image-card">',
        '<div class="dreva-image-card__media">',
        '<div class="dreva-image-card__info"><h3 class="dreva-image-card__title">T</h3></div>',
        '</div>',
        '</div>',
        '',
      ),
    );
    expect(renderMarkdown(md('::: image-card', ':::'))).toBe(
      md('<div class="dreva-image-card">', '<div class="dreva-image-card__media">', '</div>', '</div>', ''),
    );
  });
});
