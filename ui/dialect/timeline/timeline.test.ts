import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';

const sides = (html: string): string[] =>
  [...html.matchAll(/dreva-timeline-item--placement-(\w+)/g)].map((m) => m[1]);

describe('timeline', () => {
  it('renders entries with their type, line style, title, time and body', () => {
    expect(
      renderMarkdown(md('::: timeline line="dashed"', '- [2024-05-01:warning] Launch *day*', 'Body', ':::')),
    ).toBe(
      '<div class="dreva-timeline dreva-timeline--placement-left"><div class="dreva-timeline-box">' +
        '<div class="dreva-timeline-item dreva-timeline-item--warning dreva-timeline-item--line-dashed dreva-timeline-item--placement-left">' +
        '<div class="dreva-timeline-line"><span class="dreva-timeline-point"></span></div>' +
        '<div class="dreva-timeline-container"><div class="dreva-timeline-content">' +
        '<p class="dreva-timeline-title">Launch <em>day</em></p><p>Body</p></div>' +
        '<p class="dreva-timeline-time">2024-05-01</p></div></div></div></div>\n',
    );
  });

  it.each([
    ['placement=between', 'between', ['left', 'right', 'left']],
    ['placement="right"', 'right', ['left', 'left', 'left']],
    ['placement=top line=wavy', 'left', ['left', 'left', 'left']],
  ])('%s places the group %s and its entries %j', (header, group, entrySides) => {
    const html = renderMarkdown(md(`::: timeline ${header}`, '- [1] a', '- [2] b', '- [3] c', ':::'));
    expect(html).toContain(`dreva-timeline--placement-${group}"`);
    expect(sides(html)).toEqual(entrySides);
    expect(html).not.toContain('line-wavy');
  });

  it('keeps a task line in the previous entry body', () => {
    const html = renderMarkdown(md('::: timeline', '- [Q1] Plan', '- [x] done', ':::'));
    expect(sides(html)).toHaveLength(1);
    expect(html).toContain('done');
  });

  it('is a note box when unclosed (running to the end) or without entries', () => {
    expect(renderMarkdown(md('::: timeline', '- [Q1] Plan', '', 'tail'))).toMatch(
      /^<div class="dreva-alert dreva-alert--note">\n[\s\S]*tail[\s\S]*<\/div>\n$/,
    );
    expect(renderMarkdown(md('::: timeline', 'text', ':::'))).toContain('dreva-alert--note');
  });

  it('escapes the time', () => {
    expect(renderMarkdown(md('::: timeline', '- [<b>] a', ':::'))).toContain(
      '<p class="dreva-timeline-time">&lt;b&gt;</p>',
    );
  });
});
