// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { scrollPaneByKeys } from './pane-keys';

// A pane 400 px high over 5,000 px of content, scrolled to 1,000; its scroll top is clamped as a
// browser clamps it.
function pane() {
  const el = document.body.appendChild(document.createElement('div'));
  el.tabIndex = 0;
  el.innerHTML = '<a href="#x">link</a>';
  let top = 1000;
  let height = 5000;
  Object.defineProperty(el, 'clientHeight', { value: 400 });
  Object.defineProperty(el, 'scrollHeight', { get: () => height });
  Object.defineProperty(el, 'scrollTop', {
    get: () => top,
    set: (v: number) => (top = Math.max(0, Math.min(v, height - 400))),
  });
  scrollPaneByKeys(el);
  const press = (key: string, init: KeyboardEventInit = {}, target: Element = el) => {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event.defaultPrevented;
  };
  return { el, press, grow: (h: number) => (height = h) };
}

afterEach(() => {
  document.body.innerHTML = '';
  vi.useRealTimers();
});

describe('scrollPaneByKeys', () => {
  it.each([
    ['ArrowDown', {}, 1040],
    ['ArrowUp', {}, 960],
    ['PageDown', {}, 1360],
    ['PageUp', {}, 640],
    [' ', {}, 1360],
    [' ', { shiftKey: true }, 640],
    ['Home', {}, 0],
    ['Home', { ctrlKey: true }, 0],
    ['End', {}, 4600],
    ['End', { ctrlKey: true }, 4600],
  ])('%j %j scrolls the focused pane to %i at once', (key, init, top) => {
    const { el, press } = pane();
    expect(press(key, init)).toBe(true);
    expect(el.scrollTop).toBe(top);
  });

  it.each([
    ['ArrowDown', { altKey: true }],
    ['PageDown', { ctrlKey: true }],
    ['Home', { shiftKey: true }],
    ['a', {}],
  ])('leaves %j %j alone', (key, init) => {
    const { el, press } = pane();
    expect(press(key, init)).toBe(false);
    expect(el.scrollTop).toBe(1000);
  });

  it('leaves the keys of a focused link inside the pane to it', () => {
    const { el, press } = pane();
    expect(press('End', {}, el.querySelector('a')!)).toBe(false);
    expect(el.scrollTop).toBe(1000);
  });

  it('holds End at the bottom while blocks coming in make the content taller', () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame'] });
    const { el, press, grow } = pane();
    press('End');
    grow(6000);
    vi.advanceTimersToNextFrame();
    expect(el.scrollTop).toBe(5600);
    // The user's wheel ends the hold.
    el.dispatchEvent(new Event('wheel'));
    grow(7000);
    vi.advanceTimersToNextFrame();
    expect(el.scrollTop).toBe(5600);
  });
});
