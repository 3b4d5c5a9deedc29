import { EditorSelection, EditorState, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

// A document with its main selection written into the text: "‸" is a cursor, "⟨" the anchor and
// "⟩" the head of a selection (so "⟩…⟨" selects backwards).

/** Splits a marked document into its text and selection. */
export function parseMarked(marked: string): { doc: string; anchor: number; head: number } {
  const cursor = marked.indexOf('‸');
  if (cursor >= 0) return { doc: marked.replace('‸', ''), anchor: cursor, head: cursor };
  const a = marked.indexOf('⟨');
  const h = marked.indexOf('⟩');
  if (a < 0 || h < 0) throw new Error(`no selection marks in ${JSON.stringify(marked)}`);
  const doc = marked.replace('⟨', '').replace('⟩', '');
  return { doc, anchor: a < h ? a : a - 1, head: h < a ? h : h - 1 };
}

/** Writes the view's document with its main selection marked. */
export function markedText(view: EditorView): string {
  const text = view.state.doc.toString();
  const { anchor, head } = view.state.selection.main;
  if (anchor === head) return text.slice(0, head) + '‸' + text.slice(head);
  const [first, second] = anchor < head ? ['⟨', '⟩'] : ['⟩', '⟨'];
  const lo = Math.min(anchor, head);
  const hi = Math.max(anchor, head);
  return text.slice(0, lo) + first + text.slice(lo, hi) + second + text.slice(hi);
}

/** A real editor view on a marked document, mounted in the current DOM. */
export function markedView(
  marked: string,
  extensions: Extension[] = [],
): EditorView & { focusCalls: number } {
  const { doc, anchor, head } = parseMarked(marked);
  const parent = document.createElement('div');
  document.body.append(parent);
  const view = new EditorView({
    parent,
    state: EditorState.create({ doc, selection: EditorSelection.single(anchor, head), extensions }),
  }) as EditorView & { focusCalls: number };
  // The DOM emulation fires "selectionchange" inside the editor's own update once it has focus, which
  // a browser never does; the focus request is counted instead.
  view.focusCalls = 0;
  view.focus = () => {
    view.focusCalls++;
  };
  return view;
}
