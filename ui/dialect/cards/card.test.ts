import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';

describe('card', () => {
  it.each([
    [
      ['::: card **Title**', 'Body', ':::'],
      '<div class="dreva-card">\n<p class="dreva-card__title"><strong>Title</strong></p>\n<div class="dreva-card__body"><p>Body</p></div>\n</div>\n',
    ],
    [['::: card', ':::'], '<div class="dreva-card">\n</div>\n'],
  ])('%j', (lines, expected) => expect(renderMarkdown(md(...lines))).toBe(expected));

  it.each([
    ['::: cards', 'dreva-alert--note'],
    ['::: card-x', 'dreva-alert--note'],
  ])('%j is not a card opener', (opener, expected) => {
    expect(renderMarkdown(md(opener, 'x', ':::'))).toContain(expected);
  });
});
