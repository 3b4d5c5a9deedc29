// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { applyChildUpdate } from './child-update';
import { planChildSplice } from './child-splice';

function element(html: string): Element {
  const template = document.createElement('template');
  template.innerHTML = html;
  return template.content.firstElementChild!;
}

/** Each child as its kind and text, nested: what tells two trees apart that serialise alike. */
function shape(node: Node): string {
  const kids = Array.from(node.childNodes, shape).join(',');
  return node.nodeType === Node.TEXT_NODE ? `"${node.nodeValue}"` : `${node.nodeName}(${kids})`;
}

const links = (n: number, from = 0) =>
  Array.from({ length: n }, (_, i) => `See <a href="https://e.com/${from + i}">l</a>.`).join('\n');

describe('an old paragraph taking the new HTML of its changed children only', () => {
  // [name, old HTML, new HTML, old children kept]
  it.each([
    ['a text child retyped', `<p>${links(6)}</p>`, `<p>${links(3)}\nSxee${links(3, 3).slice(3)}</p>`, 12],
    ['a link retyped', `<p>${links(6)}</p>`, `<p>${links(6).replace('e.com/3"', 'e.com/3x"')}</p>`, 12],
    [
      'a link taken out, its texts joined',
      `<p>${links(6)}</p>`,
      `<p>${links(6).replace('<a href="https://e.com/2">l</a>', '')}</p>`,
      10,
    ],
    [
      'a link put in',
      `<p>${links(6)}</p>`,
      `<p>${links(3)}\nSee <b>x</b> and <a href="https://e.com/3">l</a>.${links(2, 4).replace(/^/, '\n')}</p>`,
      13,
    ],
    ['text at the end', `<p>${links(6)}</p>`, `<p>${links(6)} more</p>`, 12],
    ['text at the start', `<p>${links(6)}</p>`, `<p>Well ${links(6)}</p>`, 12],
    [
      'a line break and an image',
      `<p>${links(6)}</p>`,
      `<p>${links(3)}<br />\n<img src="a.png" alt="a" />${links(3, 3)}</p>`,
      12,
    ],
    [
      'the root taking another line',
      `<p data-line="1">${links(6)}</p>`,
      `<p data-line="2">${links(6)}!</p>`,
      12,
    ],
  ])('%s', (_, oldHtml, newHtml, kept) => {
    const old = element(oldHtml);
    const before = Array.from(old.childNodes);
    const update = planChildSplice(old, oldHtml, newHtml, newHtml);
    expect(update).not.toBeNull();
    applyChildUpdate(old, update!, [], []);
    expect(shape(old)).toBe(shape(element(newHtml)));
    expect(old.outerHTML).toBe(element(newHtml).outerHTML);
    expect(Array.from(old.childNodes).filter((n) => before.includes(n))).toHaveLength(kept);
  });

  // [name, old HTML, new HTML, what the old element holds beyond its HTML]
  it.each([
    ['a comment', `<p>${links(6)}</p>`, `<p>${links(6)}<!-- c --></p>`, null],
    ['a block element', `<p>${links(6)}</p>`, `<p>${links(3)}<div>x</div>${links(3, 3)}</p>`, null],
    [
      'a link inside a link',
      `<p>${links(6)}</p>`,
      `<p>${links(3)}<a href="x"><a href="y">z</a></a>${links(3, 3)}</p>`,
      null,
    ],
    [
      'a value in single quotes',
      `<p>${links(6)}</p>`,
      `<p>${links(3)}<span title='t'>x</span>${links(3, 3)}</p>`,
      null,
    ],
    ['an element left open', `<p>${links(6)}</p>`, `<p>${links(3)}<span>x${links(3, 3)}</p>`, null],
    [
      'a nested block id',
      `<p>${links(6)}</p>`,
      `<p>${links(3)}<span data-hash="h">x</span>${links(3, 3)}</p>`,
      null,
    ],
    ['another root', `<p>${links(6)}</p>`, `<h1>${links(6)}</h1>`, null],
    ['most children new', `<p>${links(2)}</p>`, `<p>${links(2, 7)}</p>`, null],
    ['a child added by other code', `<p>${links(6)}</p>`, `<p>${links(6)}!</p>`, 'child'],
    ['a nested id in the old element', `<p>${links(6)}</p>`, `<p>${links(6)}!</p>`, 'id'],
  ])('leaves the trees to be compared for %s', (_, oldHtml, newHtml, extra) => {
    const old = element(oldHtml);
    if (extra === 'child') old.insertBefore(document.createElement('span'), old.firstChild);
    if (extra === 'id') old.querySelector('a')!.setAttribute('data-hash', 'h');
    expect(planChildSplice(old, oldHtml, newHtml, newHtml)).toBeNull();
  });
});
