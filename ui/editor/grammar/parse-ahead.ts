import { ensureSyntaxTree, syntaxTree, syntaxTreeAvailable } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import { type EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { afterNextFrame, type YieldTo } from '../../core/after-next-frame';
import { lastKeyDown, untilQuiet } from '../../core/idle-callbacks';

// The language package parses ahead of the view in idle callbacks, never in slices shorter than
// 25 ms; where the page has none (WebKitGTK) it would stand in a timer running 100 ms slices every
// half second, and the page's stand-in (core/idle-callbacks.ts) holds it while keys come. This
// parses the same range, the part in view (and at the cursor) first, in slices of a few ms after
// frames, so a key or a frame waits one slice at most, and the package finds its work done.
// The look-ahead past the part in view waits for a pause in the keys, as the package's own does:
// a key that comes while a parse is under way finishes it in its own update, and while the
// look-ahead ran each key of a fresh long document took 7-9 ms instead of 2-3.

/** How far past the viewport the language package parses by itself. */
export const PARSE_AHEAD = 100_000;

/** The longest slice, in ms: a quarter of a 60 Hz frame. */
export const PARSE_SLICE_MS = 4;

/** How far past the cursor the parse reaches first: about a screen of text. */
export const CURSOR_AHEAD = 3000;

/**
 * Where the part to parse first ends: the viewport's end, or past the cursor when that lies
 * further down. The first key scrolls the cursor into view, and each key then parses up to the
 * viewport in its own update, 20 ms at a time until it gets there: a cursor placed far down in a
 * freshly opened long text made every first key that long.
 */
function firstEnd(view: EditorView): number {
  const { state, viewport } = view;
  return Math.min(state.doc.length, Math.max(viewport.to, state.selection.main.head + CURSOR_AHEAD));
}

/** The end of the range to parse now: the first part, then the look-ahead past it. */
function target(state: EditorState, first: number): number {
  return syntaxTreeAvailable(state, first) ? Math.min(state.doc.length, first + PARSE_AHEAD) : first;
}

/** The view's background parse in short slices; one is waiting whenever the range is not parsed yet. */
export class ParseAhead {
  private cancel: (() => void) | null = null;

  constructor(
    private readonly view: EditorView,
    private readonly yieldTo: YieldTo,
    private readonly keyAt: () => number | null = lastKeyDown,
  ) {
    this.schedule();
  }

  /** Looks again after each update: an edit or a scroll can leave the range short. */
  update(_update: ViewUpdate): void {
    this.schedule();
  }

  destroy(): void {
    this.cancel?.();
    this.cancel = null;
  }

  private schedule(): void {
    if (this.cancel) return;
    const { state } = this.view;
    const first = firstEnd(this.view);
    if (syntaxTreeAvailable(state, Math.min(state.doc.length, first + PARSE_AHEAD))) return;
    const quiet = this.untilLookAhead(state, first);
    if (quiet > 0) {
      const timer = setTimeout(() => {
        this.cancel = null;
        this.schedule();
      }, quiet);
      this.cancel = () => clearTimeout(timer);
      return;
    }
    this.cancel = this.yieldTo(() => this.slice());
  }

  // How long the look-ahead waits for the keys to pause, in ms: 0 or less when it may run, and
  // while the part in view is not parsed yet.
  private untilLookAhead(state: EditorState, first: number): number {
    return syntaxTreeAvailable(state, first) ? untilQuiet(this.keyAt(), performance.now()) : 0;
  }

  private slice(): void {
    this.cancel = null;
    const { state } = this.view;
    const first = firstEnd(this.view);
    // A key came since this slice was asked for.
    if (this.untilLookAhead(state, first) > 0) {
      this.schedule();
      return;
    }
    const tree = ensureSyntaxTree(state, target(state, first), PARSE_SLICE_MS);
    // A part parsed to its end goes to the state in an update, which asks for the next slice.
    // Until then the parse waits in the state's parse context (and the state keeps its tree).
    if (tree && tree !== syntaxTree(state)) this.view.dispatch({});
    else this.schedule();
  }
}

/** The background parse of the editor's language, a few ms at a time. */
export function parseAhead(yieldTo: () => YieldTo = afterNextFrame) {
  return ViewPlugin.define((view) => new ParseAhead(view, yieldTo()));
}
