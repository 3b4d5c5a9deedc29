import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';

describe('column layout', () => {
  it('starts a column at each column line, with the allowed styles of its line and of the opener', () => {
    expect(
      renderMarkdown(md('::: cols gap=2rem color=red', 'dropped', '@col width=30%', 'a', '@col', 'b', ':::')),
    ).toBe(
      md(
        '<div class="dreva-cols" style="gap:2rem">',
        '<div class="dreva-cols__col" style="width:30%"><p>a</p></div>',
        '<div class="dreva-cols__col"><p>b</p></div>',
        '</div>',
        '',
      ),
    );
  });

  it('does not start a column at an indented column line or inside a nested block', () => {
    expect(renderMarkdown(md('::: cols', '@col', ' @col x', '::: tip', '@col', ':::', ':::'))).toBe(
      md(
        '<div class="dreva-cols">',
        '<div class="dreva-cols__col"><p>@col x</p>',
        '<div class="dreva-alert dreva-alert--tip">',
        '<p>@col</p>',
        '</div></div>',
        '</div>',
        '',
      ),
    );
  });

  it('needs "cols" to end at a word boundary', () => {
    expect(renderMarkdown(md('::: colsx', '@col', ':::'))).toContain('dreva-alert--note');
  });

  it('becomes a note box without any column line', () => {
    expect(renderMarkdown(md('::: cols', 'text', ':::'))).toBe(
      md('<div class="dreva-alert dreva-alert--note">', '<p>text</p>', '</div>', ''),
    );
  });

  it('escapes the style it writes', () => {
    expect(renderMarkdown(md('::: cols', '@col flex="1&2"', 'a', ':::'))).toContain('style="flex:1&amp;2"');
  });
});
