import { ensureSyntaxTree, syntaxTree, syntaxTreeAvailable } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import { type EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { afterNextFrame, type YieldTo } from '../../core/after-next-frame';

// The language package parses ahead of the view in idle callbacks, never in slices shorter than
// 25 ms; where the page has none (WebKitGTK) it would stand in a timer running 100 ms slices every
// half second, and the page's stand-in (core/idle-callbacks.ts) holds it while keys come. This
// parses the same range, the part in view first, in slices of a few ms after frames, so a key or
// a frame waits one slice at most, and the package finds its work done.

/** How far past the viewport the language package parses by itself. */
export const PARSE_AHEAD = 100_000;

/** The longest slice, in ms: a quarter of a 60 Hz frame. */
export const PARSE_SLICE_MS = 4;

/** The end of the range the package would parse: the viewport, then the look-ahead. */
function target(state: EditorState, viewportTo: number): number {
  return syntaxTreeAvailable(state, viewportTo)
    ? Math.min(state.doc.length, viewportTo + PARSE_AHEAD)
    : viewportTo;
}

/** The view's background parse in short slices; one is waiting whenever the range is not parsed yet. */
export class ParseAhead {
  private cancel: (() => void) | null = null;

  constructor(
    private readonly view: EditorView,
    private readonly yieldTo: YieldTo,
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
    const { state, viewport } = this.view;
    if (syntaxTreeAvailable(state, Math.min(state.doc.length, viewport.to + PARSE_AHEAD))) return;
    this.cancel = this.yieldTo(() => this.slice());
  }

  private slice(): void {
    this.cancel = null;
    const { state, viewport } = this.view;
    const tree = ensureSyntaxTree(state, target(state, viewport.to), PARSE_SLICE_MS);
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
