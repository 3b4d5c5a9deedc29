// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CodeBlockListener } from './code-block-listener';
import { FootnoteTooltipListener } from './footnote-tooltip-listener';
import { ImagePreviewListener } from './image-preview-listener';

function mountWith(html: string): HTMLElement {
  document.body.innerHTML =
    '<div id="root" class="dreva-theme-github dreva-dark"><div class="dreva-render"></div></div>';
  const mount = document.querySelector('.dreva-render') as HTMLElement;
  mount.innerHTML = html;
  return mount;
}

const click = (el: Element) => el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));

const CODE = `<div class="dreva-code-block"><div class="dreva-code-block__panel dreva-code-block__panel--collapsible dreva-code-block__panel--collapsed">
<button class="dreva-copy-code-button" aria-label="复制代码" data-copied="已复制">c</button>
<code data-dreva-code><span class="dreva-code-block__line">one</span><span class="dreva-code-block__line">two</span></code>
<button class="dreva-code-block__expand" aria-expanded="false"><span class="dreva-code-block__expand-label">展开代码</span></button>
</div></div>`;
// The source the renderer finds for the block, whatever its lines show.
const source = () => 'one\n...\ntwo';

describe('CodeBlockListener', () => {
  let writeText: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    vi.useFakeTimers();
    writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(window.navigator, 'clipboard', { value: { writeText }, configurable: true });
  });
  afterEach(() => vi.useRealTimers());

  it('folds and unfolds, updating the button', () => {
    const mount = mountWith(CODE);
    const listener = new CodeBlockListener(mount, source);
    const button = mount.querySelector('.dreva-code-block__expand')!;
    const panel = mount.querySelector('.dreva-code-block__panel')!;
    click(button);
    expect(panel.classList.contains('dreva-code-block__panel--collapsed')).toBe(false);
    expect([button.getAttribute('aria-expanded'), button.textContent]).toEqual(['true', '收起代码']);
    click(button);
    expect([button.getAttribute('aria-expanded'), button.textContent]).toEqual(['false', '展开代码']);
    listener.destroy();
    click(button);
    expect(button.textContent).toBe('展开代码');
  });

  it('copies the source the renderer finds; two quick copies end with the idle label', async () => {
    const mount = mountWith(CODE);
    new CodeBlockListener(mount, source);
    const button = mount.querySelector('.dreva-copy-code-button')!;
    click(button);
    await vi.advanceTimersByTimeAsync(0);
    expect(writeText).toHaveBeenCalledWith('one\n...\ntwo');
    expect(button.classList.contains('is-copied')).toBe(true);
    expect(button.getAttribute('aria-label')).toBe('已复制');
    await vi.advanceTimersByTimeAsync(1000);
    click(button);
    await vi.advanceTimersByTimeAsync(1000);
    expect(button.classList.contains('is-copied')).toBe(false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(button.getAttribute('aria-label')).toBe('复制代码');
  });

  it.each([
    ['the clipboard refuses', source, true],
    ['the block shows no source', () => null, false],
  ])('leaves the button alone when %s', async (_name, sourceOf, written) => {
    writeText.mockImplementation(() => Promise.reject(new Error('denied')));
    const mount = mountWith(CODE);
    new CodeBlockListener(mount, sourceOf);
    const button = mount.querySelector('.dreva-copy-code-button')!;
    click(button);
    await vi.advanceTimersByTimeAsync(0);
    expect(writeText).toHaveBeenCalledTimes(written ? 1 : 0);
    expect(button.classList.contains('is-copied')).toBe(false);
    expect(button.getAttribute('aria-label')).toBe('复制代码');
  });
});

describe('ImagePreviewListener', () => {
  it.each([
    ['a math formula', '<img class="dreva-math-latex" src="m.png">'],
    ['a repository badge', '<img class="dreva-repo-card__shield-img" src="b.png">'],
    ['a link-card icon', '<img class="dreva-link-card__icon" src="i.png">'],
    ['an audio cover', '<img class="dreva-audio-player__cover-img" src="c.png">'],
    ['an image inside a button', '<button><img src="x.png"></button>'],
    ['an image without source', '<img alt="none">'],
    ['a hidden SVG', '<svg aria-hidden="true" viewBox="0 0 10 10"><rect width="5" height="5"/></svg>'],
  ])('does not open for %s', (_name, html) => {
    const mount = mountWith(html);
    const listener = new ImagePreviewListener(mount);
    click(mount.querySelector('img, rect')!);
    expect(listener.isOpen()).toBe(false);
  });

  it('opens an image with its caption and theme classes, and Escape restores the body', () => {
    const mount = mountWith('<p><img src="a.png" alt="first"><img src="b.png" title="second"></p>');
    document.body.style.overflow = 'scroll';
    const listener = new ImagePreviewListener(mount);
    const [a, b] = Array.from(mount.querySelectorAll('img'));
    click(a);
    click(b);
    const overlays = document.querySelectorAll('.dreva-image-preview');
    expect(overlays.length).toBe(1);
    const overlay = overlays[0];
    expect(overlay.classList.contains('dreva-dark')).toBe(true);
    expect(overlay.classList.contains('dreva-theme-github')).toBe(true);
    expect(overlay.querySelector('figcaption')?.textContent).toBe('second');
    expect(document.body.style.overflow).toBe('hidden');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(listener.isOpen()).toBe(false);
    expect(document.body.style.overflow).toBe('scroll');
  });

  it('opens an SVG diagram as a copy with its view box and label', () => {
    const mount = mountWith(
      '<div><svg aria-label="flow" viewBox="0 0 40 20"><rect width="5" height="5"/></svg></div>',
    );
    new ImagePreviewListener(mount);
    click(mount.querySelector('rect')!);
    const media = document.querySelector('.dreva-image-preview svg.dreva-image-preview__media')!;
    expect(media.getAttribute('viewBox')).toBe('0 0 40 20');
    expect([media.getAttribute('width'), media.getAttribute('height')]).toEqual(['40', '20']);
    expect(document.querySelector('.dreva-image-preview__caption')?.textContent).toBe('flow');
    click(document.querySelector('.dreva-image-preview__backdrop')!);
    expect(document.querySelector('.dreva-image-preview')).toBeNull();
  });
});

describe('FootnoteTooltipListener', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame'] }));
  afterEach(() => vi.useRealTimers());

  const NOTES = `<p>Text<sup class="dreva-footnote-ref"><a href="#footnote-1" id="footnote-ref-1">1</a></sup>
<sup class="dreva-footnote-ref"><a href="#footnote-9" id="footnote-ref-9">9</a></sup></p>
<div class="dreva-footnotes"><section class="dreva-footnotes__section"><ol class="dreva-footnotes__list">
<li id="footnote-1" class="dreva-footnote-item"><p>The <em>note</em> <a href="#footnote-ref-1" class="dreva-footnote-backref">b</a></p></li>
</ol></section></div>`;
  const over = (el: Element, related?: Element) =>
    el.dispatchEvent(new PointerEvent('pointerover', { bubbles: true, relatedTarget: related ?? null }));
  const out = (el: Element, to: Element | null) =>
    el.dispatchEvent(new PointerEvent('pointerout', { bubbles: true, relatedTarget: to }));

  it('shows the note without its back link, stays while the pointer crosses into it, then hides', () => {
    const mount = mountWith(NOTES);
    const listener = new FootnoteTooltipListener(mount);
    const tip = listener.getTooltip();
    const ref = mount.querySelector('a[href="#footnote-1"]')!;
    over(ref);
    vi.advanceTimersByTime(16);
    expect(tip.isConnected).toBe(true);
    expect(tip.classList.contains('is-visible')).toBe(true);
    expect(tip.classList.contains('dreva-dark')).toBe(true);
    expect(tip.querySelector('.dreva-footnote-tooltip__body')!.innerHTML).toBe('<p>The <em>note</em> </p>');

    const inner = tip.querySelector('.dreva-footnote-tooltip__body')!;
    out(ref, inner);
    over(inner);
    vi.advanceTimersByTime(200);
    expect(tip.classList.contains('is-visible')).toBe(true);

    out(inner, document.body);
    vi.advanceTimersByTime(80);
    expect(tip.classList.contains('is-visible')).toBe(false);
    expect(tip.isConnected).toBe(true);
    vi.advanceTimersByTime(160);
    expect(tip.isConnected).toBe(false);
  });

  it("takes the note from the document's list of notes, not an element with its id before it", () => {
    const mount = mountWith('<div id="footnote-1">stand-in</div>' + NOTES);
    const listener = new FootnoteTooltipListener(mount);
    over(mount.querySelector('a[href="#footnote-1"]')!);
    expect(listener.getTooltip().textContent).toBe('The note ');
    listener.destroy();
  });

  it('shows nothing for a reference whose note is missing, and follows a mode change', () => {
    const mount = mountWith(NOTES);
    const listener = new FootnoteTooltipListener(mount);
    over(mount.querySelector('a[href="#footnote-9"]')!);
    expect(listener.getTooltip().isConnected).toBe(false);

    document.getElementById('root')!.classList.remove('dreva-dark');
    over(mount.querySelector('a[href="#footnote-1"]')!);
    expect(listener.getTooltip().classList.contains('dreva-dark')).toBe(false);
    listener.destroy();
    expect(listener.getTooltip().isConnected).toBe(false);
  });
});
