// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { interceptLinkClicks } from './link-clicks';

const opened: string[] = [];
const reported: string[] = [];
const report = (address: string) => void reported.push(address);
const open = vi.fn(async (address: string) => {
  opened.push(address);
  if (address.includes('fail')) throw 'refused';
});
let scrolled: string[];
let release: () => void;
let inner: ReturnType<typeof vi.fn<(event: Event) => void>>;

beforeEach(() => {
  document.body.innerHTML = `<div id="dreva-root">
    <div class="dreva-preview"><div class="dreva-render">
      <h2 id="intro">Intro</h2><h2 id="中 文">CJK</h2><p id="x&quot;]">odd</p><p id="%E4">raw</p><p id="links"></p>
    </div></div>
    <div class="dreva-ai-mask-global"><div class="dreva-render"><a id="ai" href="docs/a.md">ai</a></div></div>
    <div class="dreva-dialog"><a id="dialog" href="https://dialog.example">d</a></div>
  </div>
  <div class="dreva-footnote-tooltip"><div class="dreva-document" id="tooltip"></div></div>`;
  opened.length = 0;
  reported.length = 0;
  scrolled = [];
  Element.prototype.scrollIntoView = function (this: Element) {
    scrolled.push(this.id);
  };
  inner = vi.fn<(event: Event) => void>();
  document.querySelector('.dreva-render')!.addEventListener('click', inner);
  release = interceptLinkClicks(document, open, report);
});
afterEach(() => {
  release();
  vi.restoreAllMocks();
});

function clickLink(href: string | null, init: MouseEventInit & { type?: string } = {}): MouseEvent {
  const link = document.createElement('a');
  if (href !== null) link.setAttribute('href', href);
  const span = link.appendChild(document.createElement('span'));
  document.getElementById('links')!.append(link);
  const event = new MouseEvent(init.type ?? 'click', { bubbles: true, cancelable: true, ...init });
  span.dispatchEvent(event);
  return event;
}

describe('links of document content', () => {
  it.each([
    ['#intro', ['intro'], []],
    ['#%E4%B8%AD%20%E6%96%87', ['中 文'], []],
    ['#x%22%5D', ['x"]'], []],
    ['#', [], []],
    ['#missing', [], []],
    ['#%E4', [], []],
    ['HTTPS://Example.com/a', [], ['HTTPS://Example.com/a']],
    [' mailto:a@b.c ', [], ['mailto:a@b.c']],
    ['tel:+123', [], ['tel:+123']],
    ['//h/x', [], ['https://h/x']],
    ['docs/a.md', [], []],
    ['file:///x', [], []],
    ['javascript:x', [], []],
    ['', [], []],
    ['   ', [], []],
  ])('%j scrolls to %j and opens %j; the click goes no further', (href, ids, addresses) => {
    const event = clickLink(href);
    expect(event.defaultPrevented).toBe(true);
    expect(inner).not.toHaveBeenCalled();
    expect(scrolled).toEqual(ids);
    expect(opened).toEqual(addresses);
  });

  it('takes a middle click like a primary one and leaves a right click alone', () => {
    expect(clickLink('https://a.example', { type: 'auxclick', button: 1 }).defaultPrevented).toBe(true);
    expect(clickLink('https://b.example', { type: 'auxclick', button: 2 }).defaultPrevented).toBe(false);
    expect(opened).toEqual(['https://a.example']);
  });

  it('takes links of the AI overlay, not of dialogs nor anchors without an address', () => {
    const click = (el: Element) => {
      const event = new MouseEvent('click', { bubbles: true, cancelable: true });
      el.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(click(document.getElementById('ai')!)).toBe(true);
    expect(click(document.getElementById('dialog')!)).toBe(false);
    expect(clickLink(null).defaultPrevented).toBe(false);
    expect(opened).toEqual([]);
  });

  it('stops taking clicks once released', () => {
    release();
    expect(clickLink('#intro').defaultPrevented).toBe(false);
    expect(scrolled).toEqual([]);
  });

  // Every element that navigates, wherever document content is put.
  it.each([
    [
      'an image-map area',
      '#links',
      '<map name="m"><area id="n" shape="rect" coords="0,0,9,9" href="https://area.example/"></map>',
      'https://area.example/',
    ],
    [
      'an SVG link',
      '#links',
      '<svg><a id="n" href="https://svg.example/"><text>t</text></a></svg>',
      'https://svg.example/',
    ],
    [
      'an SVG link by xlink:href',
      '#links',
      '<svg><a id="n" xlink:href="https://xlink.example/"><rect /></a></svg>',
      'https://xlink.example/',
    ],
    [
      'a link in the footnote tooltip',
      '#tooltip',
      '<a id="n" href="https://tooltip.example/">t</a>',
      'https://tooltip.example/',
    ],
    ['a relative link in the tooltip', '#tooltip', '<a id="n" href="other.md">t</a>', null],
  ])('takes %s', (_, where, html, address) => {
    document.querySelector(where)!.innerHTML = html;
    const target = document.getElementById('n')!;
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    (target.firstElementChild ?? target).dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(opened).toEqual(address === null ? [] : [address]);
  });

  it('scrolls the preview to the place a tooltip link names', () => {
    document.getElementById('tooltip')!.innerHTML = '<a id="n" href="#intro">back</a>';
    document.getElementById('n')!.click();
    expect(scrolled).toEqual(['intro']);
  });

  it('stops a form of document content from being sent, not one of the app', () => {
    const submit = (where: Element) => {
      const form = where.appendChild(document.createElement('form'));
      const event = new Event('submit', { bubbles: true, cancelable: true });
      form.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(submit(document.getElementById('tooltip')!)).toBe(true);
    expect(submit(document.getElementById('links')!)).toBe(true);
    expect(submit(document.querySelector('.dreva-dialog')!)).toBe(false);
  });

  it('logs a failed open and tells the user', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    clickLink('https://fail.example');
    await vi.waitFor(() => expect(warn).toHaveBeenCalled());
    expect(warn).toHaveBeenCalledWith(
      '[dreva-desktop] open external link failed',
      'https://fail.example',
      'refused',
    );
    expect(reported).toEqual(['https://fail.example']);
  });
});

describe('links elsewhere on the page', () => {
  // Clicks the element marked data-hit of the html, put in a dialog; what was opened outside.
  function click(html: string, capture?: (e: Event) => void): string[] {
    document.querySelector('.dreva-dialog')!.innerHTML = html;
    // Keeps the emulated document from following the links the handling leaves alone.
    const stay = (e: Event) => e.preventDefault();
    document.addEventListener('click', stay);
    if (capture) document.addEventListener('click', capture, { capture: true });
    document.querySelector<HTMLElement>('[data-hit]')!.click();
    if (capture) document.removeEventListener('click', capture, { capture: true });
    document.removeEventListener('click', stay);
    return opened;
  }

  it.each([
    ['<a data-hit target="_blank" href="https://example.com/x">x</a>', ['https://example.com/x']],
    ['<a target="_blank" href="mailto:a@b.c"><span data-hit>m</span></a>', ['mailto:a@b.c']],
    ['<a data-hit target="_blank" href="tel:12345">t</a>', ['tel:12345']],
    ['<a data-hit target="_blank" href="HTTPS://Example.com">upper case</a>', ['https://example.com/']],
    ['<a data-hit href="https://example.com/">no target</a>', []],
    ['<a data-hit target="_blank" href="ftp://example.com/">ftp</a>', []],
    ['<a data-hit target="_self" href="http://example.com/">self</a>', []],
  ])('%s opens %j', (html, expected) => {
    expect(click(html)).toEqual(expected);
  });

  it('leaves a "_blank" link that a capture-phase handler already took alone', () => {
    const html = '<a data-hit target="_blank" href="https://example.com/">x</a>';
    expect(click(html, (e) => e.preventDefault())).toEqual([]);
  });
});
