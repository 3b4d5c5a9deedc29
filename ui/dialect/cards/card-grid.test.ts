import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';

describe('card grid', () => {
  it('renders its children one by one inside the grid with the column properties', () => {
    expect(
      renderMarkdown(md(':::: card-grid cols="{sm: 1, md: 2, lg: 3}"', '::: card A', ':::', '::::')),
    ).toBe(
      md(
        '<div class="dreva-card-grid" style="--card-grid-cols-sm: 1; --card-grid-cols-md: 2; --card-grid-cols-lg: 3;">',
        '<div class="dreva-card">\n<p class="dreva-card__title">A</p>\n</div>',
        '</div>',
        '',
      ),
    );
  });

  it('reads only a double-quoted cols value', () => {
    expect(renderMarkdown(md(':::: card-grid cols=3', 'x', '::::'))).toContain(
      '--card-grid-cols-sm: 1; --card-grid-cols-md: 2; --card-grid-cols-lg: 2;',
    );
  });

  it('is no grid when empty: the opener becomes paragraph text', () => {
    expect(renderMarkdown(md(':::: card-grid', '', '::::'))).toBe(
      md('<p>:::: card-grid</p>', '<p>::::</p>', ''),
    );
  });

  it('ends at its own four-colon closer, not at a three-colon one', () => {
    expect(renderMarkdown(md(':::: card-grid', '::: card A', ':::', ':::', '::::', 'after'))).toMatch(
      /<\/div>\n<p>:::<\/p>\n<\/div>\n<p>after<\/p>\n$/,
    );
  });
});
