// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { applyChildUpdate, planChildUpdate } from './child-update';
import { HYDRATED_ATTR } from './graph-hydrator';

function element(html: string): Element {
  const template = document.createElement('template');
  template.innerHTML = html;
  return template.content.firstElementChild!;
}

const typeset = (tex: string) =>
  `<span class="dreva-math-latex" data-latex="${tex}" data-inline="true" ${HYDRATED_ATTR}="math"><b>${tex}</b></span>`;
const placeholder = (tex: string) =>
  `<img class="dreva-math-latex" data-latex="${tex}" data-inline="true" alt="${tex}" loading="lazy">`;

describe('an old element taking a fresh one’s content', () => {
  // [name, old, fresh, old children kept (null: not updated in place), the old element after]
  it.each([
    ['a child replaced in the middle', '<p>a<i>1</i>b</p>', '<p>a<i>2</i>b</p>', 3, '<p>a<i>2</i>b</p>'],
    ['a child put between equal ones', '<p>a<i>1</i>a</p>', '<p>a<i>1</i><i>1</i>a</p>', 3, null],
    ['one of two equal children taken out', '<p><i>1</i><i>1</i>x</p>', '<p><i>1</i>x</p>', 2, null],
    ['one equal child added after another', '<p><i>1</i>x</p>', '<p><i>1</i><i>1</i>x</p>', 2, null],
    ['children added at the end', '<p>a<i>1</i></p>', '<p>a<i>1</i>b</p>', 2, null],
    ['the root takes new attribute values', '<p id="a">x<i>1</i>y</p>', '<p id="b">x<i>1</i>z</p>', 3, null],
    [
      'a child whose attributes come in another order',
      '<p><a x="1" y="2">k</a>t<i>1</i></p>',
      '<p><a y="2" x="1">k</a>t<i>1</i></p>',
      2,
      null,
    ],
    [
      'a typeset formula standing for its placeholder',
      `<p>${typeset('a')} and ${typeset('b')}</p>`,
      `<p>${placeholder('a')} and ${placeholder('c')}</p>`,
      2,
      `<p>${typeset('a')} and ${placeholder('c')}</p>`,
    ],
    ['another root tag', '<p>a<i>1</i>b</p>', '<div>a<i>1</i>b</div>', null, null],
    ['other root attribute names', '<p>a<i>1</i>b</p>', '<p id="x">a<i>1</i>b</p>', null, null],
    [
      'no more than half the children shared',
      '<p>a<i>1</i>b<i>2</i></p>',
      '<p>a<i>3</i>c<i>4</i></p>',
      null,
      null,
    ],
  ])('%s', (_, oldHtml, freshHtml, kept, after) => {
    const old = element(oldHtml);
    const fresh = element(freshHtml);
    const before = Array.from(old.childNodes);
    const update = planChildUpdate(old, fresh);
    if (kept === null) {
      expect(update).toBeNull();
      return;
    }
    expect(update).not.toBeNull();
    const added: Element[] = [];
    const removed: Element[] = [];
    applyChildUpdate(old, update!, added, removed);
    expect(old.outerHTML).toBe(after ?? element(freshHtml).outerHTML);
    expect(Array.from(old.childNodes).filter((n) => before.includes(n))).toHaveLength(kept);
    expect(removed.every((el) => !el.isConnected && before.includes(el))).toBe(true);
    expect(added.every((el) => el.parentNode === old)).toBe(true);
  });
});

describe('an element that differs from the fresh one in one child deep down', () => {
  const nodesOf = (root: Node): Node[] => {
    const all: Node[] = [];
    const walk = (node: Node) => node.childNodes.forEach((child) => (all.push(child), walk(child)));
    walk(root);
    return all;
  };
  const quotes = (text: string) =>
    `<div>\n<blockquote>\n<blockquote>\n<p>${text}</p>\n</blockquote>\n</blockquote>\n</div>`;
  // [name, old, fresh, nodes below the old element that stay (all of them: -1)]
  it.each([
    ['text nested in quotes edited', quotes('a long line'), quotes('a lonXg line'), -1],
    ['text nested in quotes cut short', quotes('a long line'), quotes('a line'), -1],
    [
      'a nested element taking new attribute values',
      '<div>a<a href="x">t</a>b</div>',
      '<div>a<a href="y">t</a>b</div>',
      -1,
    ],
    [
      'a nested element with other attribute names',
      '<div>a<a href="x">t</a>b</div>',
      '<div>a<a href="x" title="u">t</a>b</div>',
      2,
    ],
    ['a nested element of another tag', '<div>a<i>t</i>b</div>', '<div>a<b>t</b>b</div>', 2],
    // A placeholder kept would not come in among the added elements, which alone are drawn.
    [
      'a waiting placeholder of a changed formula',
      `<div>a<span>${placeholder('x')}</span>b</div>`,
      `<div>a<span>${placeholder('y')}</span>b</div>`,
      3,
    ],
    [
      'typeset output in place of a changed formula',
      `<div>a${typeset('x')}b</div>`,
      `<div>a${placeholder('y')}b</div>`,
      2,
    ],
  ])('%s', (_, oldHtml, freshHtml, stay) => {
    const old = element(oldHtml);
    const before = nodesOf(old);
    const update = planChildUpdate(old, element(freshHtml));
    expect(update).not.toBeNull();
    applyChildUpdate(old, update!, [], []);
    expect(old.outerHTML).toBe(element(freshHtml).outerHTML);
    expect(nodesOf(old).filter((node) => before.includes(node))).toHaveLength(
      stay < 0 ? before.length : stay,
    );
  });

  // A long text read in stands as several texts (WebKit cuts them at 65,536 units).
  // [name, the old text's pieces, the fresh text, whether the old pieces stay]
  it.each([
    ['an edit inside the second piece', ['aaaa', 'bbbb'], 'aaaabbXbb', true],
    ['an edit inside the first piece', ['aaaa', 'bbbb'], 'aXaaabbbb', true],
    ['a cut across the two pieces', ['aaaa', 'bbbb'], 'aaXbb', false],
  ])('a text in pieces: %s', (_, pieces, text, stay) => {
    const old = element(`<div><p>${pieces.join('')}</p><i>1</i>c</div>`);
    const p = old.firstElementChild!;
    (p.firstChild as Text).splitText(pieces[0].length);
    const before = Array.from(p.childNodes);
    const update = planChildUpdate(old, element(`<div><p>${text}</p><i>1</i>c</div>`));
    applyChildUpdate(old, update!, [], []);
    expect(old.innerHTML).toBe(`<p>${text}</p><i>1</i>c`);
    expect(Array.from(p.childNodes).every((node) => before.includes(node))).toBe(stay);
    expect(p.isConnected || p.parentNode === old).toBe(true);
  });
});
