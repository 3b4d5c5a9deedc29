import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../../markdown/transformer';
import { DEFAULT_TABLES } from '../tables';

const t = new MarkdownTransformer({ tables: DEFAULT_TABLES });
const inline = (md: string) => t.render(t.parse(md)).replace(/^<p>|<\/p>\n$/g, '');

const PLAIN = (inner: string) => `<span class="dreva-spoiler">${inner}</span>`;
const CLICK = (inner: string) =>
  `<label class="dreva-spoiler click"><input type="checkbox" class="dreva-spoiler__toggle" hidden><span class="dreva-spoiler__text">${inner}</span></label>`;

describe('SpoilerParser', () => {
  it.each([
    ['!!ending!!', PLAIN('ending')],
    ['!!ending!!{click}', CLICK('ending')],
    ['!!ending!! {.click}', CLICK('ending')],
    ['!!ending!!\n{.click-me}', CLICK('ending')],
    ['!!a!!{.clicker}', PLAIN('a')],
    ['!!a!!{.other #x}', PLAIN('a')],
    ['!!a!!{}', PLAIN('a')],
    ['!!a *b*!!', PLAIN('a <em>b</em>')],
    ['!!!!', '!!!!'],
    ['!!a: b!!', '!!a: b!!'],
    ['!!a [b](c)!!', '!!a <a href="c">b</a>!!'],
    ['\\!!a!!', '!!a!!'],
    ['!!open', '!!open'],
  ])('renders %j', (md, out) => {
    expect(inline(md)).toBe(out);
  });

  it('ends at its markers when the attribute block is malformed', () => {
    const para = t.parse('!!a!!{.}').children?.[0];
    expect(para?.children?.[0]).toMatchObject({ type: 'spoiler', length: 5 });
    expect(para?.children?.[0].props).toEqual({});
  });
});
