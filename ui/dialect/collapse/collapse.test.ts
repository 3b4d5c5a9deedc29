import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';

const details = (html: string): string[] => [...html.matchAll(/<details[^>]*>/g)].map((m) => m[0]);

describe('collapsible group', () => {
  it('renders a panel per directive line', () => {
    expect(
      renderMarkdown(md('::: collapse', 'dropped', '@item First *one*', 'a', '@item:open', 'b', ':::')),
    ).toBe(
      md(
        '<div class="dreva-collapse">',
        '<details>',
        '<summary>First <em>one</em></summary>',
        '<div class="dreva-collapse-body"><p>a</p></div>',
        '</details>',
        '<details open>',
        '<summary></summary>',
        '<div class="dreva-collapse-body"><p>b</p></div>',
        '</details>',
        '</div>',
        '',
        '',
      ),
    );
  });

  it.each([
    [
      'accordion',
      ['@item A', '@item B'],
      'dreva-collapse dreva-collapse--accordion',
      ['<details name="N">', '<details name="N">'],
    ],
    [
      'expand',
      ['@item A', '@item:closed B'],
      'dreva-collapse dreva-collapse--expand',
      ['<details open>', '<details>'],
    ],
    ['accordion expand', ['@item A'], 'dreva-collapse dreva-collapse--accordion', ['<details name="N">']],
    ['expand', ['- :- A', '- B'], 'dreva-collapse dreva-collapse--expand', ['<details>', '<details open>']],
  ])('header %j', (header, body, classes, tags) => {
    const html = renderMarkdown(md(`::: collapse ${header}`, ...body, ':::')).replace(
      /dreva-collapse-\d+/g,
      'N',
    );
    expect(html.startsWith(`<div class="${classes}">`)).toBe(true);
    expect(details(html)).toEqual(tags);
  });

  it('names the panels of one accordion alike and those of two accordions differently', () => {
    const html = renderMarkdown(
      md(
        '::: collapse accordion',
        '@item A',
        '@item B',
        ':::',
        '',
        '::: collapse accordion',
        '@item C',
        ':::',
      ),
    );
    const names = [...html.matchAll(/name="(dreva-collapse-\d+)"/g)].map((m) => m[1]);
    expect(names[0]).toBe(names[1]);
    expect(names[2]).not.toBe(names[0]);
  });

  it('makes one closed panel of the whole body when the header has a title and the body no directive', () => {
    expect(renderMarkdown(md('::: collapse Details', '- not a panel', ':::'))).toBe(
      md(
        '<div class="dreva-collapse">',
        '<details>',
        '<summary>Details</summary>',
        '<div class="dreva-collapse-body"><ul>\n<li>not a panel</li>\n</ul></div>',
        '</details>',
        '</div>',
        '',
        '',
      ),
    );
  });

  it('reads a list-form title up to the first blank line', () => {
    const html = renderMarkdown(md('::: collapse', '- :+ Line one', 'line two', '', 'body', '- Next', ':::'));
    expect(html).toContain(
      '<details open>\n<summary>Line one<br>line two</summary>\n<div class="dreva-collapse-body"><p>body</p></div>',
    );
    expect(html).toContain('<summary>Next</summary>');
  });

  it('does not start a panel at an indented directive line or inside a nested block', () => {
    const html = renderMarkdown(
      md('::: collapse', '@item A', ' @item B', '::: tip', '@item C', ':::', ':::'),
    );
    expect(details(html)).toHaveLength(1);
  });

  it('becomes a note box without panels', () => {
    expect(renderMarkdown(md('::: collapse', 'text', ':::'))).toContain('dreva-alert--note');
  });
});
