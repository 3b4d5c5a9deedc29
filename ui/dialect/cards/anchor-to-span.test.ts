import { describe, expect, it } from 'vitest';
import { anchorsToSpans } from './anchor-to-span';

describe('anchorsToSpans', () => {
  it.each([
    ['<a href="x">y</a>', '<span>y</span>'],
    ['<A HREF="x" title="t">y</A >', '<span title="t">y</span>'],
    ['<sup><a href="#fn-1" id="fnref-1">1</a></sup>', '<sup><span id="fnref-1">1</span></sup>'],
    ['<a/>', '<span>'],
    ['<abbr>x</abbr>', '<abbr>x</abbr>'],
    ['<!-- <a href="x"> -->', '<!-- <a href="x"> -->'],
    ['<textarea><a href="x"></textarea>', '<textarea><a href="x"></textarea>'],
    ['<code>&lt;a href="x"&gt;</code>', '<code>&lt;a href="x"&gt;</code>'],
    ['stray </a> end', 'stray </span> end'],
  ])('%j', (html, expected) => expect(anchorsToSpans(html)).toBe(expected));

  it('keeps a tag cut off at the end as text, so it cannot swallow the tags after it', () => {
    expect(anchorsToSpans('x <a href="y')).toBe('x &lt;a href=&quot;y');
  });
});
