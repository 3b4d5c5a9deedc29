import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';

describe('masonry grid', () => {
  it('deals its visible children into the columns', () => {
    expect(
      renderMarkdown(
        md(':::: card-masonry cols="3" gap="16"', '::: card A', ':::', '', '::: card B', ':::', '::::'),
      ),
    ).toBe(
      md(
        '<div class="dreva-card-masonry dreva-card-masonry--cols-3" style="gap: 16px; --card-masonry-cols: 3;">',
        '<div class="dreva-card-masonry__item" style="gap: 16px;">',
        '<div class="dreva-card-masonry__v-2-0"><div class="dreva-card">\n<p class="dreva-card__title">A</p>\n</div></div>',
        '</div>',
        '<div class="dreva-card-masonry__item" style="gap: 16px;">',
        '<div class="dreva-card-masonry__v-2-1"><div class="dreva-card">\n<p class="dreva-card__title">B</p>\n</div></div>',
        '</div>',
        '<div class="dreva-card-masonry__item" style="gap: 16px;">',
        '',
        '</div>',
        '</div>',
        '',
      ),
    );
  });

  it('falls back to 3 columns and a 16 pixel gap for values out of range or not only digits', () => {
    expect(renderMarkdown(md(':::: card-masonry cols="5" gap="8px"', 'x', '::::'))).toContain(
      'dreva-card-masonry--cols-3" style="gap: 16px; --card-masonry-cols: 3;"',
    );
  });

  it('is no grid when empty', () => {
    expect(renderMarkdown(md(':::: card-masonry', '', '::::'))).toBe(
      md('<p>:::: card-masonry</p>', '<p>::::</p>', ''),
    );
  });
});
