import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../../markdown/transformer';
import { md, renderMarkdown } from '../testing/render';
import { DEFAULT_TABLES } from '../tables';

const checkedTitles = (html: string): string[] =>
  [...html.matchAll(/<input [^>]*?( checked)?>([^<]*)<\/label>/g)].filter((m) => m[1]).map((m) => m[2]);

describe('tab group', () => {
  it('renders nav labels and panels; the group name is shared by its radios', () => {
    const html = renderMarkdown(
      md('::: tabs', 'dropped', '@tab One', 'a', '', '@tab:active *Two*', 'b', ':::'),
    );
    expect(html.replace(/dreva-tabs-\d+/g, 'dreva-tabs-N')).toBe(
      md(
        '<div class="dreva-tabs">',
        '<div class="dreva-tabs__nav">' +
          '<label class="dreva-tabs__label"><input type="radio" class="dreva-tabs__radio" name="dreva-tabs-N">One</label>' +
          '<label class="dreva-tabs__label"><input type="radio" class="dreva-tabs__radio" name="dreva-tabs-N" checked><em>Two</em></label>' +
          '</div>',
        '<div class="dreva-tabs__panels"><div class="dreva-tabs__panel"><p>a</p></div><div class="dreva-tabs__panel"><p>b</p></div></div>',
        '</div>',
        '',
      ),
    );
  });

  it.each([
    ['the first marked tab', ['@tab A', '@tab:active B', '@tab:active C'], ['B']],
    ['the first tab when none is marked', ['@tab A', '@tab B'], ['A']],
  ])('activates %s', (_name, tabLines, checked) => {
    expect(checkedTitles(renderMarkdown(md('::: tabs', ...tabLines, ':::')))).toEqual(checked);
  });

  it('starts a tab at an indented tab line, even inside a fenced code block of a panel', () => {
    const html = renderMarkdown(md('::: tabs', '@tab A', '```', '   @tab B', '```', ':::'));
    expect(html.match(/dreva-tabs__label/g)).toHaveLength(2);
  });

  it('gives every render of the same group a new name', () => {
    const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });
    const root = transformer.parse(md('::: tabs', '@tab A', ':::'));
    const name = (html: string) => /name="(dreva-tabs-\d+)"/.exec(html)?.[1];
    expect(name(transformer.render(root))).not.toBe(name(transformer.render(root)));
  });

  it('takes nothing after its name on the opener line', () => {
    expect(renderMarkdown(md('::: tabs extra', '@tab A', ':::'))).toContain('dreva-alert--note');
  });
});
