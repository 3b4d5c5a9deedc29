// @vitest-environment happy-dom
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import type { BusEvents } from '../core/events';
import type { MountedBlock } from './mounted-block';
import { ScrollSync } from './scroll-sync';

// Layout-free checks of the block mapping; the scrolling itself is tested in a real browser.
function setup(tops: number[], starts: number[]) {
  document.body.innerHTML = '<div class="dreva-preview"><div class="dreva-render"></div></div>';
  const scroller = document.querySelector('.dreva-preview') as HTMLElement;
  const content = document.querySelector('.dreva-render') as HTMLElement;
  for (const top of tops) {
    const el = document.createElement('p');
    Object.defineProperty(el, 'offsetTop', { value: top });
    content.appendChild(el);
  }
  const view = new EditorView({
    state: EditorState.create({ doc: 'x\n'.repeat(50) }),
    parent: document.body,
  });
  const bus = new EventBus();
  const sync = new ScrollSync({ getView: () => view }, scroller, bus);
  const blocks = starts.map((startLine) => ({ startLine }) as MountedBlock);
  bus.emit('preview:rendered', { blocks } as unknown as BusEvents['preview:rendered']);
  return { sync, scroller, bus, view };
}

describe('ScrollSync mapping', () => {
  it.each([
    [0, 0],
    [2, 100],
    [5, 100],
    [6, 300],
    [40, 300],
  ])('line %i maps to scroll top %i; a line before the first block maps to it', (line, top) => {
    const { sync } = setup([100, 300], [2, 6]);
    expect(sync.getPreviewScrollTopForLine(line)).toBe(line < 2 ? 100 : top);
  });

  it('maps every line to 0 without blocks, and the preview scroll top to a block start', () => {
    expect(setup([], []).sync.getPreviewScrollTopForLine(10)).toBe(0);
    const { sync, scroller } = setup([0, 100, 300], [0, 4, 9]);
    scroller.scrollTop = 92;
    expect(sync.getLineForPreviewScroll()).toBe(4);
    scroller.scrollTop = 89;
    expect(sync.getLineForPreviewScroll()).toBe(0);
  });

  it('makes the scroller the offset parent and releases its listeners once', () => {
    const { sync, scroller, bus } = setup([0], [0]);
    expect(scroller.style.position).toBe('relative');
    expect(bus.listenerCount('preview:rendered')).toBe(1);
    sync.destroy();
    sync.destroy();
    expect(bus.listenerCount('preview:rendered')).toBe(0);
    expect(bus.listenerCount('sidebar:toc-click')).toBe(0);
  });
});

describe('ScrollSync outline target', () => {
  function withTarget() {
    const { scroller, bus, view } = setup([0, 400], [0, 5]);
    Object.defineProperty(scroller, 'scrollHeight', { value: 2000 });
    Object.defineProperty(scroller, 'clientHeight', { value: 500 });
    // Shown, though holding nothing taller than itself: at its end wherever it is scrolled.
    Object.defineProperty(view.scrollDOM, 'clientHeight', { value: 500 });
    const scrollTo = vi.fn();
    scroller.scrollTo = scrollTo;
    return { scroller, bus, view, scrollTo };
  }

  it('looks the id up inside the rendered document, not in the whole page', () => {
    const page = document.createElement('div');
    const { bus, scrollTo } = withTarget();
    page.id = 'dreva-root';
    document.body.prepend(page);
    document.querySelector('.dreva-render')!.children[1].id = 'dreva-root';
    bus.emit('sidebar:toc-click', { id: 'dreva-root' });
    expect(scrollTo).toHaveBeenCalledWith({ top: 400, behavior: 'smooth' });
  });

  it('lets no editor scroll move the preview until its smooth scroll has arrived', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame'] });
    try {
      const { scroller, bus, view } = withTarget();
      const scroll = (el: HTMLElement) => {
        el.dispatchEvent(new Event('scroll'));
        vi.advanceTimersByTime(100);
      };
      scroller.querySelector('p:nth-child(2)')!.id = 'h';
      bus.emit('sidebar:toc-click', { id: 'h' });
      scroller.scrollTop = 200;
      scroll(scroller);
      // The editor's echo of that frame, later than the lock lasts (frames come late under load).
      scroll(view.scrollDOM);
      expect(scroller.scrollTop).toBe(200);
      scroller.scrollTop = 400;
      scroll(scroller);
      // Arrived: a late echo of the editor still leaves the preview where it is, until the user
      // takes the editor (at its end, it then maps to the bottom).
      scroll(view.scrollDOM);
      expect(scroller.scrollTop).toBe(400);
      view.scrollDOM.dispatchEvent(new Event('wheel'));
      scroll(view.scrollDOM);
      expect(scroller.scrollTop).toBe(2000);
    } finally {
      vi.useRealTimers();
    }
  });
});
