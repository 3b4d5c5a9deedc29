// @vitest-environment happy-dom
import { EditorState, type Transaction } from '@codemirror/state';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import type { BusEvents } from '../core/events';
import { Logger } from '../core/logger';
import { BlockParser, createNode, type ParseResult } from '../markdown';
import { LazyImport } from '../core/lazy-import';
import { editorChange } from '../editor/source-editor';
import {
  LONG_LINE_CHARS,
  LONG_LINE_DEBOUNCE_MS,
  PREVIEW_LIMIT_CHARS,
  PreviewPane,
  RENDER_DEBOUNCE_MS,
  TOO_LONG_CLASS,
  tooLongNotice,
  type PreviewOptions,
} from './preview-pane';
import { PARTED_RENDER_CHARS, type RendererCode } from './renderer-code';
import { pageRendererCode } from '../dialect/preview-chunk';

type Rendered = BusEvents['preview:rendered'];

// A block that throws when rendered, to stand for any renderer fault.
class BoomParser extends BlockParser {
  constructor() {
    super('boom');
  }
  override canOpenAt(lines: readonly string[], index: number): boolean {
    return lines[index] === 'BOOM';
  }
  override parse(_lines: readonly string[], index: number): ParseResult {
    return { node: createNode('boom', 1), nextIndex: index + 1 };
  }
  override render(): string {
    throw new Error('renderer fault');
  }
}

function setup(options: Partial<PreviewOptions> = {}, debug = false, rendererCode = pageRendererCode) {
  document.body.innerHTML = '<div class="dreva-preview"><div class="dreva-render"></div></div>';
  const mount = document.querySelector('.dreva-render') as HTMLElement;
  const logger = new Logger(false);
  const bus = new EventBus(debug, '[dreva]', logger);
  let isDark = false;
  const theme = { getTheme: () => ({ isDark }) };
  const pane = new PreviewPane(mount, theme, bus, logger, { ...options, rendererCode });
  const events: Rendered[] = [];
  bus.on('preview:rendered', (p) => events.push(p));
  let state = EditorState.create({ doc: '' });
  let joins = 0;
  const editor = {
    mountedWith(text: string) {
      state = EditorState.create({ doc: text });
      bus.emit('editor:change', { markdown: text });
    },
    change(from: number, to: number, insert: string) {
      const tr: Transaction = state.update({ changes: { from, to, insert } });
      state = tr.state;
      // The source editor's own payload, counting how often the document is joined.
      const { doc } = state;
      const join = doc.toString.bind(doc);
      doc.toString = () => (joins++, join());
      bus.emit('editor:change', editorChange(doc, [tr]));
    },
    text: () => state.sliceDoc(),
    joins: () => joins,
  };
  const setDark = (d: boolean) => {
    isDark = d;
    bus.emit('theme:ld', { mode: d ? 'dark' : 'light', isDark: d });
  };
  return { mount, bus, pane, events, editor, logger, setDark };
}

describe('PreviewPane', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('renders the first text at once, then one render 50 ms after a burst of edits', () => {
    const { events, editor, mount } = setup();
    editor.mountedWith('# Title\n\none\n\ntwo\n\nthree');
    expect(events.length).toBe(1);
    expect(events[0]).toMatchObject({ partial: false, changedStartLines: [] });
    expect(events[0].toc.map((t) => t.text)).toEqual(['Title']);
    const first = mount.children[1];
    editor.change(editor.text().indexOf('two') + 3, editor.text().indexOf('two') + 3, '!');
    vi.advanceTimersByTime(20);
    editor.change(editor.text().indexOf('two!') + 4, editor.text().indexOf('two!') + 4, '?');
    vi.advanceTimersByTime(49);
    expect([events.length, editor.joins()]).toEqual([1, 0]);
    // An incremental update reads the lines from the editor: the text is never joined.
    vi.advanceTimersByTime(1);
    expect([events.length, editor.joins()]).toEqual([2, 0]);
    expect(events[1].partial).toBe(true);
    expect(events[1].changedStartLines).toEqual([4]);
    expect(mount.children[1]).toBe(first);
    expect(mount.children[2].textContent).toBe('two!?');
    expect(events[1].html).toBe(
      Array.from(mount.children)
        .map((e) => e.outerHTML)
        .join('\n') + '\n',
    );
    expect(events[1].blocks.length).toBe(mount.children.length);
  });

  describe("the editor's frame after a key comes later than the quiet time", () => {
    afterEach(() => vi.restoreAllMocks());

    // Frames come only when the test paints one; a cancelled request is gone.
    function heldFrames() {
      const waiting = new Map<number, FrameRequestCallback>();
      let id = 0;
      vi.spyOn(globalThis, 'requestAnimationFrame').mockImplementation((cb) => (waiting.set(++id, cb), id));
      vi.spyOn(globalThis, 'cancelAnimationFrame').mockImplementation((at) => void waiting.delete(at));
      return () => {
        const due = [...waiting.values()];
        waiting.clear();
        for (const cb of due) cb(performance.now());
        // The task after the painted frame.
        vi.advanceTimersByTime(0);
      };
    }

    it('renders once that frame has been painted', () => {
      const paint = heldFrames();
      const { events, editor, mount } = setup();
      editor.mountedWith('one\n\ntwo\n\nthree');
      editor.change(editor.text().indexOf('two'), editor.text().indexOf('two'), 'x');
      vi.advanceTimersByTime(RENDER_DEBOUNCE_MS * 10);
      expect(events.length).toBe(1);
      paint();
      expect(events.length).toBe(2);
      expect(mount.children[1].textContent).toBe('xtwo');
    });

    it('waits the quiet time again for a key that comes before it', () => {
      const paint = heldFrames();
      const { events, editor, mount } = setup();
      editor.mountedWith('one\n\ntwo\n\nthree');
      editor.change(0, 0, 'x');
      vi.advanceTimersByTime(RENDER_DEBOUNCE_MS);
      editor.change(0, 0, 'y');
      paint();
      vi.advanceTimersByTime(RENDER_DEBOUNCE_MS - 1);
      expect(events.length).toBe(1);
      vi.advanceTimersByTime(1);
      expect(events.length).toBe(2);
      expect(mount.children[0].textContent).toBe('yxone');
    });

    it('renders at the end of the quiet time while the page is hidden, which paints no frames', () => {
      heldFrames();
      vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
      const { events, editor } = setup();
      editor.mountedWith('one\n\ntwo');
      editor.change(0, 0, 'x');
      vi.advanceTimersByTime(RENDER_DEBOUNCE_MS);
      expect(events.length).toBe(2);
    });

    it('renders at once for a reader of the whole preview, and not after destroy', async () => {
      heldFrames();
      const { events, editor, pane } = setup();
      editor.mountedWith('one\n\ntwo');
      editor.change(0, 0, 'x');
      vi.advanceTimersByTime(RENDER_DEBOUNCE_MS);
      await pane.settle();
      expect(events.length).toBe(2);
      editor.change(0, 0, 'y');
      vi.advanceTimersByTime(RENDER_DEBOUNCE_MS);
      pane.destroy();
      expect(pane.getStore()).toBeNull();
      expect(events.length).toBe(2);
    });
  });

  describe('an edit in a very long line', () => {
    const long = 'word '.repeat(LONG_LINE_CHARS / 4);
    const inLong = (text: string) => text.indexOf('word') + 2;
    const inShort = () => 2;
    const FRAME_SLACK_MS = 40;
    // Each row: where the edit of the last render went, how long the frame after that render
    // took (null: the next edit comes before that frame), where the next edit goes, and how long
    // the preview then stays as it was.
    type Where = (text: string) => number;
    const rows: [string, Where, number | null, Where, number][] = [
      ['follows a cheap render at the usual pace', inLong, 0, inLong, RENDER_DEBOUNCE_MS],
      ['waits as long as the last render and its frame took', inLong, 300, inLong, 300],
      ['waits no longer than the cap after a dear render', inLong, 5000, inLong, LONG_LINE_DEBOUNCE_MS],
      ['waits the cap while the last render is not measured', inLong, null, inLong, LONG_LINE_DEBOUNCE_MS],
      ['in a short line is not held back by a dear render', inLong, 5000, inShort, RENDER_DEBOUNCE_MS],
      // In a long document a key in a short line is dear too: a render begun between two keys
      // held up the keys after it.
      [
        'in a short line follows a cheap render there at the usual pace',
        inShort,
        0,
        inShort,
        RENDER_DEBOUNCE_MS,
      ],
      ['in a short line waits as long as the last render there took', inShort, 300, inShort, 300],
      ['in a short line waits no longer than the cap', inShort, 5000, inShort, LONG_LINE_DEBOUNCE_MS],
      [
        'in a short line waits the usual time while no render there is measured',
        inShort,
        null,
        inShort,
        RENDER_DEBOUNCE_MS,
      ],
    ];

    it.each(rows)('%s', (_, first, frame, where, quiet) => {
      const { events, editor, mount } = setup();
      // The page's clock, moved on by hand where a frame takes long.
      const now = performance.now.bind(performance);
      let spent = 0;
      vi.spyOn(performance, 'now').mockImplementation(() => now() + spent);
      editor.mountedWith(`short\n\n${long}\n\nend`);
      editor.change(first(editor.text()), first(editor.text()), 'y');
      // Up to that render, not past it: the frame after it is measured below.
      for (let ms = 0; events.length < 2 && ms < LONG_LINE_DEBOUNCE_MS; ms++) vi.advanceTimersByTime(1);
      expect(events.length).toBe(2);
      if (frame !== null) {
        spent += frame;
        // The frame after the render, painted.
        vi.advanceTimersByTime(FRAME_SLACK_MS);
      }
      const at = where(editor.text());
      editor.change(at, at, 'x');
      vi.advanceTimersByTime(quiet - 1);
      expect(events.length).toBe(2);
      // The measure ends once the frame has been painted: it may hold that frame's own time too.
      vi.advanceTimersByTime(FRAME_SLACK_MS);
      expect(events.length).toBe(3);
      expect(mount.children[where === inShort ? 0 : 1].textContent).toContain('x');
    });

    // A render in parts ends in a later task and measures nothing: the first key after such an
    // open waited the cap, a second, however cheap its render.
    it('follows at the usual pace after a render in parts, which measures nothing', async () => {
      const { events, editor, mount } = setup();
      const longer = 'word '.repeat(PARTED_RENDER_CHARS / 4);
      editor.mountedWith(`short\n\n${longer}\n\nend`);
      for (let ms = 0; events.length < 1 && ms < 60_000; ms += 10) await vi.advanceTimersByTimeAsync(10);
      expect(events.length).toBe(1);
      // The frame after the build, painted.
      await vi.advanceTimersByTimeAsync(100);
      const at = inLong(editor.text());
      editor.change(at, at, 'x');
      vi.advanceTimersByTime(RENDER_DEBOUNCE_MS - 1);
      expect(events.length).toBe(1);
      vi.advanceTimersByTime(1);
      expect(events.length).toBe(2);
      expect(mount.children[1].textContent).toMatch(/^woxrd word/);
    });

    it('follows a lone key after a quiet second at the usual pace, and the key right after it at the cost', () => {
      const { events, editor } = setup();
      const now = performance.now.bind(performance);
      let spent = 0;
      vi.spyOn(performance, 'now').mockImplementation(() => now() + spent);
      editor.mountedWith(`short\n\n${long}\n\nend`);
      // [how long the page was quiet before the key, how long the preview then stays as it was]
      const keys: [number, number][] = [
        [LONG_LINE_DEBOUNCE_MS, RENDER_DEBOUNCE_MS],
        [LONG_LINE_DEBOUNCE_MS, RENDER_DEBOUNCE_MS],
        [0, 300],
      ];
      for (const [idle, quiet] of keys) {
        vi.advanceTimersByTime(idle);
        const before = events.length;
        const at = inLong(editor.text());
        editor.change(at, at, 'x');
        vi.advanceTimersByTime(quiet - 1);
        expect(events.length).toBe(before);
        // Up to the render, then a dear frame after it.
        for (let ms = 0; events.length === before && ms < FRAME_SLACK_MS; ms++) vi.advanceTimersByTime(1);
        expect(events.length).toBe(before + 1);
        spent += 300;
        vi.advanceTimersByTime(FRAME_SLACK_MS);
      }
    });

    it('takes a burst of edits as one, long if any edit of it is in the long line', () => {
      const { events, editor, mount } = setup();
      editor.mountedWith(`short\n\n${long}\n\nend`);
      // Each row: where the edits of one burst go, and how long the preview stays as it was.
      const rows: [string, ((text: string) => number)[], number][] = [
        ['in a short line', [inShort], RENDER_DEBOUNCE_MS],
        ['in the long line', [inLong], LONG_LINE_DEBOUNCE_MS],
        ['at the end of the long line', [(text) => text.indexOf('\n\nend')], LONG_LINE_DEBOUNCE_MS],
        ['in the long line, then in a short one', [inLong, inShort], LONG_LINE_DEBOUNCE_MS],
        ['in a short line after that render', [inShort], RENDER_DEBOUNCE_MS],
      ];
      for (const [, edits, quiet] of rows) {
        const before = events.length;
        for (const where of edits) {
          const at = where(editor.text());
          editor.change(at, at, 'x');
        }
        vi.advanceTimersByTime(quiet - 1);
        expect(events.length).toBe(before);
        vi.advanceTimersByTime(1);
        expect(events.length).toBe(before + 1);
      }
      expect(mount.children[0].textContent).toBe('shxxxort');
      expect(mount.children[1].textContent).toMatch(/^woxrd woxrd word .* word x$/);
    });
  });

  it('renders at every keystroke while the preview is empty', () => {
    const { events, editor } = setup();
    editor.mountedWith('\n\n');
    editor.change(0, 0, ' ');
    editor.change(0, 0, ' ');
    expect(events.length).toBe(3);
    expect(events.every((e) => e.html === '')).toBe(true);
  });

  it('shows a notice instead of the preview of a text past the limit, and previews it again once shorter', () => {
    const { events, bus, mount } = setup();
    const long = `# Title\n\n${'a'.repeat(PREVIEW_LIMIT_CHARS)}`;
    bus.emit('editor:change', { markdown: long });
    // A long first text waits for a painted frame.
    vi.advanceTimersByTime(100);
    expect(mount.children.length).toBe(1);
    expect(mount.querySelector(`.${TOO_LONG_CLASS}`)?.textContent).toBe(tooLongNotice(long.length));
    expect(events.at(-1)).toMatchObject({ html: '', blocks: [], toc: [] });
    bus.emit('preview:force-refresh', {});
    expect(mount.querySelectorAll(`.${TOO_LONG_CLASS}`)).toHaveLength(1);
    bus.emit('editor:change', { markdown: '# Title\n\nshort' });
    vi.advanceTimersByTime(50);
    expect(mount.querySelector(`.${TOO_LONG_CLASS}`)).toBeNull();
    expect(mount.querySelector('h1')?.textContent).toBe('Title');
    expect(events.at(-1)?.toc.map((t) => t.text)).toEqual(['Title']);
  });

  it.each([
    [false, []],
    [true, ['fullRenderMs']],
  ])('with debug %s the first payload carries timings %j', (debug, keys) => {
    const { events, editor } = setup({}, debug);
    editor.mountedWith('a\n\nb\n\nc');
    editor.change(0, 0, 'x');
    vi.advanceTimersByTime(50);
    const timing = (e: Rendered) => Object.keys(e).filter((k) => k.endsWith('RenderMs'));
    expect(timing(events[0])).toEqual(keys);
    expect(timing(events[1])).toEqual(debug ? ['incrementalRenderMs'] : []);
  });

  it.each([
    [720, '720px'],
    ['60rem', '60rem'],
    [undefined, ''],
  ])('maxWidth %j sets %j on the scroller', (maxWidth, expected) => {
    setup({ maxWidth });
    const scroller = document.querySelector('.dreva-preview') as HTMLElement;
    expect(scroller.style.getPropertyValue('--dreva-preview-max-width')).toBe(expected);
    expect(scroller.classList.contains('dreva-preview--constrained')).toBe(expected !== '');
  });

  it('force refresh renders in full at once, drops queued edits and keeps the scroll position', () => {
    const { events, editor, bus } = setup();
    bus.emit('preview:force-refresh', {});
    expect(events.length).toBe(0);
    editor.mountedWith('a\n\nb');
    const scroller = document.querySelector('.dreva-preview') as HTMLElement;
    scroller.scrollTop = 40;
    editor.change(0, 0, 'x');
    bus.emit('preview:force-refresh', {});
    expect(events.length).toBe(2);
    expect(events[1]).toMatchObject({ partial: false, changedStartLines: [] });
    expect(scroller.scrollTop).toBe(40);
    vi.advanceTimersByTime(100);
    expect(events.length).toBe(2);
  });

  it('re-renders on a mode change, keeping unchanged elements', () => {
    const { events, editor, mount, setDark } = setup();
    setDark(true);
    expect(events.length).toBe(0);
    editor.mountedWith('a\n\nb');
    const before = Array.from(mount.children);
    setDark(false);
    vi.advanceTimersByTime(50);
    expect(events.length).toBe(2);
    expect(events[1].partial).toBe(false);
    expect(Array.from(mount.children)).toEqual(before);
  });

  it('logs a render that throws, emits nothing, and renders in full next time', () => {
    const { events, editor, mount, logger } = setup({
      transformerEngineOptions: { blockParsers: { 950: new BoomParser() } },
    });
    const logE = vi.spyOn(logger, 'logE').mockImplementation(() => undefined);
    editor.mountedWith('a\n\nb\n\nc\n\nd');
    editor.change(editor.text().indexOf('c'), editor.text().indexOf('c') + 1, 'BOOM');
    vi.advanceTimersByTime(50);
    expect(logE).toHaveBeenCalledWith('preview render failed:', expect.any(Error));
    expect(events.length).toBe(1);
    editor.change(editor.text().indexOf('BOOM'), editor.text().indexOf('BOOM') + 4, 'c2');
    vi.advanceTimersByTime(50);
    expect(events.length).toBe(2);
    expect(events[1].partial).toBe(false);
    expect(Array.from(mount.children).map((e) => e.textContent)).toEqual(['a', 'b', 'c2', 'd']);
  });

  it('stops listening after destroy', () => {
    const { events, editor, pane } = setup();
    editor.mountedWith('a');
    pane.destroy();
    editor.change(0, 0, 'x');
    vi.advanceTimersByTime(100);
    expect(events.length).toBe(1);
    expect(pane.getStore()).toBeNull();
  });
});

describe('PreviewPane before the renderer is loaded', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // A renderer chunk that arrives when the test says so, and the number of times it was asked for.
  function heldRenderer() {
    let arrive!: () => void;
    let asked = 0;
    const arrived = new Promise<void>((done) => (arrive = done));
    const code = new LazyImport<RendererCode>(async () => {
      asked++;
      await arrived;
      return pageRendererCode.load();
    });
    return { code, arrive, asked: () => asked };
  }

  it('asks for it after the first frame, then renders the latest text once', async () => {
    const held = heldRenderer();
    const { events, editor, mount, pane } = setup({}, false, held.code);
    editor.mountedWith('# One');
    editor.change(0, 5, '# Two\n\ntext');
    expect(held.asked()).toBe(0);
    await vi.advanceTimersByTimeAsync(100);
    expect([held.asked(), events.length, mount.childElementCount, pane.getStore()]).toEqual([1, 0, 0, null]);
    held.arrive();
    await vi.advanceTimersByTimeAsync(100);
    expect(events.map((e) => e.toc.map((t) => t.text))).toEqual([['Two']]);
    expect(mount.querySelector('p')?.textContent).toBe('text');
    expect(pane.getStore()).not.toBeNull();
  });

  it('builds nothing when destroyed before it arrives', async () => {
    const held = heldRenderer();
    const { events, editor, mount, pane } = setup({}, false, held.code);
    editor.mountedWith('# One');
    await vi.advanceTimersByTimeAsync(100);
    pane.destroy();
    held.arrive();
    await vi.advanceTimersByTimeAsync(100);
    expect([events.length, mount.childElementCount]).toEqual([0, 0]);
  });

  it('logs a chunk that fails to load and shows nothing', async () => {
    const { editor, events, logger, mount } = setup(
      {},
      false,
      new LazyImport<RendererCode>(() => Promise.reject(new Error('offline'))),
    );
    const logged = vi.spyOn(logger, 'logE');
    editor.mountedWith('# One');
    await vi.advanceTimersByTimeAsync(100);
    expect(logged).toHaveBeenCalledWith(expect.stringContaining('renderer'), expect.any(Error));
    expect([events.length, mount.childElementCount]).toEqual([0, 0]);
  });
});
