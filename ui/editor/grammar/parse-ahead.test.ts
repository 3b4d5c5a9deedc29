import { syntaxTree, syntaxTreeAvailable } from '@codemirror/language';
import { EditorState, type TransactionSpec } from '@codemirror/state';
import type { EditorView, ViewUpdate } from '@codemirror/view';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../../markdown/testing/random';
import { editorMarkdown } from './editor-markdown';
import type { YieldTo } from '../../core/after-next-frame';
import { INPUT_QUIET_MS } from '../../core/idle-callbacks';
import { CURSOR_AHEAD, PARSE_AHEAD, PARSE_SLICE_MS, ParseAhead } from './parse-ahead';
import { randomMarkdown } from './testing/random-markdown';

/** The parts of a view the background parse uses, with the slices it asks for held in a queue. */
class TestView {
  state: EditorState;
  viewport = { from: 0, to: 0 };
  plugin: ParseAhead | null = null;
  /** The tree's length at each update the parse dispatched. */
  readonly handedOver: number[] = [];
  readonly queue: ((frameAt: number) => void)[] = [];
  readonly yieldTo: YieldTo = (run) => {
    this.queue.push(run);
    return () => this.queue.splice(this.queue.indexOf(run) >>> 0, 1);
  };

  constructor(doc: string) {
    this.state = EditorState.create({ doc, extensions: editorMarkdown() });
  }

  dispatch(spec: TransactionSpec): void {
    this.state = this.state.update(spec).state;
    if (!spec.changes) this.handedOver.push(syntaxTree(this.state).length);
    this.plugin?.update({} as ViewUpdate);
  }

  /** Runs the waiting slices one at a time until none is left; answers how many ran. */
  drain(): number {
    let slices = 0;
    for (let run; (run = this.queue.shift()); slices++) {
      run(0);
      expect(this.queue.length).toBeLessThanOrEqual(1);
    }
    return slices;
  }
}

function start(
  doc: string,
  from: number,
  cursor?: number,
  keyAt: () => number | null = () => null,
): TestView {
  const view = new TestView(doc);
  if (cursor !== undefined) view.state = view.state.update({ selection: { anchor: cursor } }).state;
  view.viewport = { from, to: from + 2000 };
  view.plugin = new ParseAhead(view as unknown as EditorView, view.yieldTo, keyAt);
  return view;
}

const next = seededRandom(7);
// Long enough that the look-ahead past a viewport in the middle stops short of the end.
const doc = randomMarkdown(next, 4000);

describe('the background parse in slices', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('parses the part in view first, then as far ahead as the language would, and then stops', () => {
    const middle = doc.length >> 2;
    expect(doc.length).toBeGreaterThan(middle + 2000 + PARSE_AHEAD);
    const view = start(doc, middle);
    // Nothing beyond what the state parsed by itself runs before the page has had its turn.
    expect(view.queue).toHaveLength(1);
    expect(syntaxTreeAvailable(view.state, middle)).toBe(false);
    view.drain();
    expect(view.handedOver).toHaveLength(2);
    expect(view.handedOver[0]).toBeGreaterThanOrEqual(view.viewport.to);
    expect(view.handedOver[0]).toBeLessThan(view.viewport.to + PARSE_AHEAD);
    expect(syntaxTreeAvailable(view.state, view.viewport.to + PARSE_AHEAD)).toBe(true);
    expect(syntaxTreeAvailable(view.state)).toBe(false);
  });

  it('parses up to a cursor far below the view first: the first key scrolls it into view', () => {
    const cursor = doc.length - 2 * CURSOR_AHEAD;
    expect(cursor).toBeGreaterThan(2000 + PARSE_AHEAD);
    const view = start(doc, 0, cursor);
    view.drain();
    expect(view.handedOver[0]).toBeGreaterThanOrEqual(cursor + CURSOR_AHEAD);
    expect(syntaxTreeAvailable(view.state)).toBe(true);
    // A cursor moved there later starts the parse again.
    const moved = start(doc, 0);
    moved.drain();
    expect(syntaxTreeAvailable(moved.state, cursor)).toBe(false);
    moved.dispatch({ selection: { anchor: cursor } });
    moved.drain();
    expect(syntaxTreeAvailable(moved.state, cursor + CURSOR_AHEAD)).toBe(true);
  });

  it('hands the thread back at the end of each slice', () => {
    // Each step of the parse takes a millisecond on this clock.
    let clock = 0;
    vi.spyOn(Date, 'now').mockImplementation(() => ++clock);
    const view = start(doc, doc.length >> 2);
    let longest = 0;
    while (view.queue.length) {
      const before = clock;
      view.queue.shift()!(0);
      longest = Math.max(longest, clock - before);
    }
    // The slice's budget, its last step, and the update that hands a finished part over.
    expect(longest).toBeLessThanOrEqual(PARSE_SLICE_MS + 3);
    expect(syntaxTreeAvailable(view.state, view.viewport.to + PARSE_AHEAD)).toBe(true);
  });

  it('starts again after an edit or a scroll, and a destroyed view asks for nothing more', () => {
    const view = start(doc, 0);
    view.drain();
    expect(view.queue).toHaveLength(0);
    view.dispatch({ changes: { from: 10, insert: '\n\n```\n' } });
    view.drain();
    expect(syntaxTreeAvailable(view.state, view.viewport.to + PARSE_AHEAD)).toBe(true);
    view.viewport = { from: doc.length - 3000, to: doc.length - 1000 };
    view.plugin!.update({} as ViewUpdate);
    expect(view.queue).toHaveLength(1);
    view.plugin!.destroy();
    expect(view.queue).toHaveLength(0);
  });

  it('parses the part in view while keys come, and the look-ahead past it once they pause', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let key: number | null = performance.now();
    const view = start(doc, doc.length >> 2, undefined, () => key);
    view.drain();
    expect(syntaxTreeAvailable(view.state, view.viewport.to)).toBe(true);
    expect(syntaxTreeAvailable(view.state, view.viewport.to + PARSE_AHEAD)).toBe(false);
    key = performance.now() - INPUT_QUIET_MS;
    vi.advanceTimersByTime(INPUT_QUIET_MS);
    view.drain();
    expect(syntaxTreeAvailable(view.state, view.viewport.to + PARSE_AHEAD)).toBe(true);
  });

  it('drops a slice of the look-ahead asked for before a key', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let key: number | null = null;
    const view = start(doc, doc.length >> 2, undefined, () => key);
    while (view.handedOver.length === 0) view.queue.shift()!(0);
    expect(view.queue).toHaveLength(1);
    key = performance.now();
    const before = syntaxTree(view.state);
    view.drain();
    expect(syntaxTree(view.state)).toBe(before);
    key = null;
    vi.runAllTimers();
    view.drain();
    expect(syntaxTreeAvailable(view.state, view.viewport.to + PARSE_AHEAD)).toBe(true);
  });
});
