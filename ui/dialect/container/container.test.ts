import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';

describe('generic box', () => {
  it.each([
    [
      '::: warning Mind the gap',
      '<div class="dreva-alert dreva-alert--warning">\n<p class="dreva-alert__title">Mind the gap</p>',
    ],
    [
      '::: w Mind the gap',
      '<div class="dreva-alert dreva-alert--warning">\n<p class="dreva-alert__title">Mind the gap</p>',
    ],
    [
      '::: WARNING Mind the gap',
      '<div class="dreva-alert dreva-alert--warning">\n<p class="dreva-alert__title">Mind the gap</p>',
    ],
    ['::: caution', '<div class="dreva-alert dreva-alert--caution">\n<p>x</p>'],
    ['::: im', '<div class="dreva-alert dreva-alert--important">\n<p>x</p>'],
    [
      '::: warnnig Careful',
      '<div class="dreva-alert dreva-alert--note">\n<p class="dreva-alert__title">Careful</p>',
    ],
    ['::: constructor', '<div class="dreva-alert dreva-alert--note">\n<p>x</p>'],
    ['::: __proto__ T', '<div class="dreva-alert dreva-alert--note">\n<p class="dreva-alert__title">T</p>'],
    [':::tip', '<div class="dreva-alert dreva-alert--tip">\n<p>x</p>'],
    ['::: center', '<div class="dreva-align dreva-align--center">\n<p>x</p>'],
    [
      '::: c A *title*',
      '<div class="dreva-align dreva-align--center">\n<p class="dreva-align__title">A <em>title</em></p>',
    ],
  ])('%j opens the right box', (opener, start) => {
    expect(renderMarkdown(md(opener, 'x', ':::'))).toBe(
      start.includes('<p>x</p>') ? `${start}\n</div>\n` : `${start}\n<p>x</p>\n</div>\n`,
    );
  });

  it('nests a box whose opener has white space after the colons; the first bare closer at depth 0 closes the outer box', () => {
    expect(renderMarkdown(md('::: note', '::: tip', 'in', ':::', 'out', ':::', 'after'))).toBe(
      md(
        '<div class="dreva-alert dreva-alert--note">',
        '<div class="dreva-alert dreva-alert--tip">',
        '<p>in</p>',
        '</div>',
        '<p>out</p>',
        '</div>',
        '<p>after</p>',
        '',
      ),
    );
  });

  it('does not count a box opener without a space as nesting: the first closer ends the outer box', () => {
    expect(renderMarkdown(md('::: note', ':::tip', 'in', ':::', 'after'))).toBe(
      md(
        '<div class="dreva-alert dreva-alert--note">',
        '<div class="dreva-alert dreva-alert--tip">',
        '<p>in</p>',
        '</div>',
        '</div>',
        '<p>after</p>',
        '',
      ),
    );
  });

  it('runs to the end of the document when unclosed, and keeps indented body lines as code', () => {
    expect(renderMarkdown(md('::: info', '', '    code', '', 'tail'))).toBe(
      md(
        '<div class="dreva-alert dreva-alert--info">',
        '<pre><code>code\n</code></pre>',
        '<p>tail</p>',
        '</div>',
        '',
      ),
    );
  });

  it('renders a box with an empty body as the box alone', () => {
    expect(renderMarkdown(md('::: tip', ':::'))).toBe('<div class="dreva-alert dreva-alert--tip">\n</div>\n');
  });

  it('takes named blocks whose own parser declines, titled with the rest of their header', () => {
    expect(renderMarkdown(md('::: tabs', 'no tab line', ':::'))).toBe(
      md('<div class="dreva-alert dreva-alert--note">', '<p>no tab line</p>', '</div>', ''),
    );
    expect(renderMarkdown(md('::: field a b', ':::'))).toBe(
      md(
        '<div class="dreva-alert dreva-alert--note">',
        '<p class="dreva-alert__title">a b</p>',
        '</div>',
        '',
      ),
    );
  });

  it('ends a paragraph standing directly above it', () => {
    expect(renderMarkdown(md('text', '::: tip', 'x', ':::'))).toBe(
      md('<p>text</p>', '<div class="dreva-alert dreva-alert--tip">', '<p>x</p>', '</div>', ''),
    );
  });

  it('writes data-hash into the start tag of its root element', () => {
    const html = renderMarkdown(md('::: tip', 'x', ':::'), { renderOptions: { sourceLineMap: true } });
    expect(html).toMatch(
      /^<div class="dreva-alert dreva-alert--tip" data-hash="[0-9a-z]+_[A-Za-z0-9]{16}">\n/,
    );
  });
});
