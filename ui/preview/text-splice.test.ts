// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { applyChildUpdate } from './child-update';
import { planTextSplice } from './text-splice';

function element(html: string): Element {
  const template = document.createElement('template');
  template.innerHTML = html;
  return template.content.firstElementChild!;
}

// Without data-hash attributes, as a block's HTML is compared.
const strip = (html: string) => html.replace(/\s+data-hash="[^"]*"/g, '');

const quotes = (depth: number, text: string, id = 'a') =>
  Array.from({ length: depth }, (_, k) => `<blockquote data-hash="${id}${k}">\n`).join('') +
  `<p data-hash="${id}p">${text}</p>\n` +
  '</blockquote>\n'.repeat(depth - 1) +
  '</blockquote>';

// Texts long enough not to be read in.
const gt = '&gt;'.repeat(2000);
const long = 'word '.repeat(2000);

describe('an old chain of elements around one long text taking the new text in place', () => {
  // [name, old HTML as rendered, new HTML as rendered]
  it.each([
    ['a key in a text under nested quotes', quotes(5, gt + gt, 'a'), quotes(5, `${gt}x${gt}`, 'b')],
    [
      'every reference the renderer writes',
      quotes(2, `${long}a &amp; b`),
      quotes(2, `${long}a &lt;&amp;&gt; &quot;b&quot; &#39;`, 'b'),
    ],
    [
      'a reference put in among others',
      quotes(2, `${long}&gt;&gt;&gt;`),
      quotes(2, `${long}&gt;&lt;&gt;&gt;`, 'b'),
    ],
    ['a reference turned into another', quotes(2, `${long}a&lt;b`), quotes(2, `${long}a&gt;b`, 'b')],
    ['references taken out', quotes(2, `${long}&quot;&#39;&amp;x`), quotes(2, `${long}&quot;x`, 'b')],
    [
      'a list item',
      `<ul data-hash="a">\n<li>${long}one two</li>\n</ul>`,
      `<ul data-hash="b">\n<li>${long}one, two</li>\n</ul>`,
    ],
    ['a text cut short', quotes(3, `${long}abc`), quotes(3, `${long}`.slice(5), 'b')],
  ])('%s', (_, oldRaw, newRaw) => {
    const old = element(oldRaw);
    const elementsBefore = Array.from(old.querySelectorAll('*'));
    const update = planTextSplice(old, strip(oldRaw), strip(newRaw), newRaw);
    expect(update).not.toBeNull();
    applyChildUpdate(old, update!, [], []);
    expect(old.outerHTML).toBe(element(newRaw).outerHTML);
    // Every element stayed; a reading would leave one text node where the text is.
    expect(Array.from(old.querySelectorAll('*'))).toEqual(elementsBefore);
    expect(old.querySelector('p, li')!.childNodes).toHaveLength(1);
  });

  // A reading cuts a long text into texts of 64 K units in WebKit. [name, where the old text is
  // cut, old text, new text]
  it.each([
    ['in the second text', [100], `${long}abc`, `${long}aXc`],
    ['in the first text', [9000], `${long}abc`, `${long}aXc`],
    ['at the end of the first text', [long.length + 1], `${long}abc`, `${long}aXbc`],
    ['in the middle of three', [50, long.length], `${long}abc`, `${long}aXbc`],
  ])('a text cut into several taking an edit %s', (_, cuts, oldText, newText) => {
    const oldRaw = quotes(2, oldText);
    const newRaw = quotes(2, newText, 'b');
    const old = element(oldRaw);
    let text = old.querySelector('p')!.firstChild as Text;
    let done = 0;
    for (const cut of cuts) {
      text = text.splitText(cut - done);
      done = cut;
    }
    const update = planTextSplice(old, strip(oldRaw), strip(newRaw), newRaw);
    expect(update).not.toBeNull();
    applyChildUpdate(old, update!, [], []);
    expect(old.outerHTML).toBe(element(newRaw).outerHTML);
    expect(old.querySelector('p')!.childNodes).toHaveLength(cuts.length + 1);
  });

  it('leaves an edit that runs from one text of a cut one into the next to a reading', () => {
    const oldRaw = quotes(2, `${long}abcd`);
    const newRaw = quotes(2, `${long}aXYd`);
    const old = element(oldRaw);
    (old.querySelector('p')!.firstChild as Text).splitText(long.length + 2);
    expect(planTextSplice(old, strip(oldRaw), strip(newRaw), newRaw)).toBeNull();
  });

  // [name, old HTML, new HTML, the old element when it is not the old HTML's reading]
  it.each([
    ['a short text', quotes(2, 'ab'), quotes(2, 'abc')],
    ['a tag in the new text', quotes(2, `${long}ab`), quotes(2, `${long}a<em>b</em>`)],
    ['another nest', quotes(2, `${long}ab`), quotes(3, `${long}ab`)],
    [
      'another kind of element in the chain',
      quotes(2, `${long}ab`),
      `<blockquote>\n<div>\n<p>${long}ab</p>\n</div>\n</blockquote>`,
    ],
    ['a reference the renderer does not write', quotes(2, `${long}ab`), quotes(2, `${long}a&nbsp;b`)],
    ['one in the old text', quotes(2, `${long}a&#62;b`), quotes(2, `${long}a&#62;bc`)],
    [
      'two elements in one',
      `<blockquote>\n<p>a</p>\n<p>${long}b</p>\n</blockquote>`,
      `<blockquote>\n<p>a</p>\n<p>${long}bc</p>\n</blockquote>`,
    ],
    [
      'an element not in the chain',
      `<table>\n<td>${long}ab</td>\n</table>`,
      `<table>\n<td>${long}abc</td>\n</table>`,
    ],
    [
      'an old element with an attribute its HTML does not have',
      `<p>${long}ab</p>`,
      `<p>${long}abc</p>`,
      `<p hidden="">${long}ab</p>`,
    ],
    [
      'an old element whose changed units are not the old HTML',
      quotes(2, `${long}abc${long}`),
      quotes(2, `${long}aXc${long}`),
      quotes(2, `${long}aQc${long}`),
    ],
    [
      'an old element whose text is longer than the old HTML',
      quotes(2, `${long}abc${long}`),
      quotes(2, `${long}aXc${long}`),
      quotes(2, `${long}abc${long}!`),
    ],
    [
      'an old element with another text node after',
      quotes(2, `${long}ab`),
      quotes(2, `${long}abc`),
      `<blockquote><blockquote><p>${long}a<!---->b</p></blockquote></blockquote>`,
    ],
  ])('leaves %s to a reading', (_, oldRaw, newRaw, shown = oldRaw) => {
    const old = element(shown);
    expect(planTextSplice(old, strip(oldRaw), strip(newRaw), newRaw)).toBeNull();
  });
});
