// @vitest-environment happy-dom
import { Text } from '@codemirror/state';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import type { BusEvents } from '../core/events';
import { countDocumentWords, countWords, formatCount, formatRenderTime, Statusbar } from './statusbar';

describe('counts', () => {
  it.each([
    ['Latin words', 'Hello world', 2, 11],
    ['ideographs', '你好世界', 4, 4],
    ['ideographs then letters', '中文abc', 3, 5],
    ['letters around an ideograph make one word', 'abc中def', 2, 7],
    ['an empty text', '', 0, 0],
    ['blanks and line breaks only', ' \n\t\r\n ', 0, 6],
    ['the ideographic full stop is not an ideograph', '。', 1, 1],
    ['a full-width comma between ideographs', '你，好', 3, 3],
    ['the ideographic space separates tokens', 'a\u3000b', 2, 3],
    ['no-break and zero-width no-break spaces separate', 'a\u00a0b\ufeffc', 3, 5],
    ['the range ends at U+9FA5', '\u9fa5\u9fa6', 2, 2],
    ['an emoji counts two code units', 'hi 😀', 2, 5],
  ])('%s', (_name, text, words, chars) => {
    expect(countWords(text)).toBe(words);
    expect(formatCount(text)).toBe(`${words} 词 · ${chars} 字符`);
  });

  it('a document tree counts as its text, edit after edit', () => {
    // Enough lines for a tree of several levels; each line's words differ from its neighbours'.
    const lines = Array.from({ length: 3000 }, (_, i) =>
      i % 7 === 0 ? '' : i % 5 === 0 ? `中文${i}字 x\u3000y` : `w${i} and  more\ttext${i} `,
    );
    let doc = Text.of(lines);
    expect(doc.children).not.toBeNull();
    const edits: [string, (d: Text) => { from: number; to?: number; insert?: string }][] = [
      ['a word typed mid-line', (d) => ({ from: d.line(1500).from + 2, insert: ' new ' })],
      ['two lines joined into one token', (d) => ({ from: d.line(2003).to - 1, to: d.line(2004).from + 1 })],
      ['a token split by a line break', (d) => ({ from: d.line(10).from + 1, insert: '\n' })],
      ['a range across many lines removed', (d) => ({ from: d.line(100).from + 3, to: d.line(900).to - 2 })],
      ['ideographs typed at a line start', (d) => ({ from: d.line(1).from, insert: '你好' })],
    ];
    expect(countDocumentWords(doc)).toBe(countWords(doc.toString()));
    for (const [name, edit] of edits) {
      const { from, to = from, insert = '' } = edit(doc);
      doc = doc.replace(from, to, Text.of(insert.split('\n')));
      expect(countDocumentWords(doc), name).toBe(countWords(doc.toString()));
    }
  });

  it.each([
    [{ partial: true, incrementalRenderMs: 3.21, fullRenderMs: 40 }, '增量 3.2ms'],
    [{ partial: false, incrementalRenderMs: 3, fullRenderMs: 41 }, '全量 41.0ms'],
    [{ partial: true, fullRenderMs: 41 }, '无'],
    [{ partial: false }, '无'],
  ])('render time %j', (event, text) => {
    expect(formatRenderTime(event)).toBe(text);
  });
});

describe('Statusbar', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    document.body.replaceChildren();
  });

  function setup(debug?: boolean) {
    const mount = document.body.appendChild(document.createElement('div'));
    const bus = new EventBus();
    const emitted: [string, unknown][] = [];
    for (const name of ['dreva:sidebar', 'dreva:layout', 'preview:force-refresh'] as const) {
      bus.on(name, (payload) => emitted.push([name, payload]));
    }
    const bar = new Statusbar(mount, bus, debug);
    const buttons = [
      ...mount.querySelectorAll<HTMLButtonElement>('.dreva-statusbar-left .dreva-statusbar-btn'),
    ];
    const active = () => buttons.map((b) => b.classList.contains('is-active'));
    const count = mount.querySelector('.dreva-statusbar-count')!;
    return { mount, bus, bar, emitted, buttons, active, count };
  }

  it('builds the two groups with their titled buttons', () => {
    const s = setup();
    expect(s.mount.className).toBe('dreva-statusbar');
    expect(s.buttons.map((b) => b.title)).toEqual(['切换侧边栏', '纯编辑模式', '纯预览模式', '双栏模式']);
    expect(s.active()).toEqual([true, false, false, true]);
    expect(s.mount.querySelector('.dreva-statusbar-right .dreva-statusbar-btn')!.getAttribute('title')).toBe(
      '强制全量刷新渲染',
    );
    expect(s.mount.querySelectorAll('svg.dreva-icon')).toHaveLength(5);
    expect(s.count.textContent).toBe('');
  });

  it('three changes 100 ms apart count once, 200 ms after the last, reading only its text', () => {
    const s = setup();
    const reads: string[] = [];
    for (const text of ['a', 'a b', 'a b c']) {
      s.bus.emit('editor:change', {
        get markdown() {
          reads.push(text);
          return text;
        },
      });
      vi.advanceTimersByTime(100);
    }
    expect(s.count.textContent).toBe('');
    vi.advanceTimersByTime(99);
    expect(s.count.textContent).toBe('');
    vi.advanceTimersByTime(1);
    expect(s.count.textContent).toBe('3 词 · 5 字符');
    expect(reads).toEqual(['a b c']);
  });

  it("a change with the editor's document is counted from it, never joining the text", () => {
    const s = setup();
    const doc = Text.of(['one two', '', '三个 words']);
    s.bus.emit('editor:change', {
      get markdown(): string {
        throw new Error('the text was joined');
      },
      doc,
    });
    vi.advanceTimersByTime(200);
    expect(s.count.textContent).toBe(formatCount(doc.toString()));
  });

  it('the sidebar switch toggles and follows the bus', () => {
    const s = setup();
    s.buttons[0]!.click();
    expect(s.active()[0]).toBe(false);
    s.buttons[0]!.click();
    expect(s.emitted).toEqual([
      ['dreva:sidebar', { show: false }],
      ['dreva:sidebar', { show: true }],
    ]);
    s.bus.emit('dreva:sidebar', { show: false });
    expect(s.active()[0]).toBe(false);
    s.buttons[0]!.click();
    expect(s.emitted.at(-1)).toEqual(['dreva:sidebar', { show: true }]);
  });

  it('layout buttons ask only for another layout and are marked by what the bus says', () => {
    const s = setup();
    s.buttons[3]!.click();
    expect(s.emitted).toEqual([]);
    // The click marks through its own event on the bus, which the bar hears like any other.
    s.buttons[1]!.click();
    expect(s.active()).toEqual([true, true, false, false]);
    s.buttons[1]!.click();
    s.bus.emit('dreva:layout', { mode: 'preview' });
    expect(s.active()).toEqual([true, false, true, false]);
    s.buttons[3]!.click();
    s.bus.emit('dreva:layout', { mode: 'columns' as 'split' });
    expect(s.active()).toEqual([true, false, false, true]);
    expect(s.emitted.map(([, p]) => p)).toEqual([
      { mode: 'edit' },
      { mode: 'preview' },
      { mode: 'split' },
      { mode: 'columns' },
    ]);
  });

  it('refresh emits and turns its icon once, snapping back 500 ms after the last click', () => {
    const s = setup();
    const button = s.mount.querySelector<HTMLButtonElement>('.dreva-statusbar-right .dreva-statusbar-btn')!;
    const icon = button.querySelector('svg')!;
    button.click();
    expect(s.emitted).toEqual([['preview:force-refresh', {}]]);
    expect([icon.style.transition, icon.style.transform]).toEqual(['transform 0.5s ease', 'rotate(360deg)']);
    vi.advanceTimersByTime(300);
    button.click();
    vi.advanceTimersByTime(300);
    expect(icon.style.transform).toBe('rotate(360deg)');
    vi.advanceTimersByTime(200);
    expect([icon.style.transition, icon.style.transform]).toEqual(['none', 'rotate(0deg)']);
  });

  it('debug mode alone shows the render time; destroy drops a pending count', () => {
    const plain = setup();
    expect(plain.mount.querySelector('.dreva-statusbar-perf')).toBeNull();
    expect(plain.bus.listenerCount('preview:rendered')).toBe(0);
    const s = setup(true);
    const perf = s.mount.querySelector('.dreva-statusbar-perf')!;
    expect(perf.textContent).toBe('无');
    s.bus.emit('preview:rendered', {
      partial: true,
      incrementalRenderMs: 3.2,
    } as BusEvents['preview:rendered']);
    expect(perf.textContent).toBe('增量 3.2ms');
    s.bus.emit('editor:change', { markdown: 'x' });
    s.bar.destroy();
    vi.advanceTimersByTime(1000);
    expect(s.count.textContent).toBe('');
    expect(s.bus.listenerCount('editor:change')).toBe(0);
  });
});
