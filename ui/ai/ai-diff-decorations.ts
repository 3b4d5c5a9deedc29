// The marks of the diff phase: the replaced lines drawn struck through above each pending hunk,
// and the hunk's new lines highlighted.
import { StateField, type EditorState, type Range } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import { createEl, createTextEl } from '../core/create-el';
import { aiEditStateOf } from './ai-edit-state';

/** The old lines of one hunk, drawn as a block. */
export class DeletedLinesWidget extends WidgetType {
  constructor(readonly lines: readonly string[]) {
    super();
  }

  override eq(other: DeletedLinesWidget): boolean {
    return other.lines.length === this.lines.length && other.lines.every((line, i) => line === this.lines[i]);
  }

  toDOM(): HTMLElement {
    const block = createEl('div', 'dreva-ai-diff-del-block');
    for (const line of this.lines) block.append(createTextEl('div', 'dreva-ai-diff-del-line', line));
    return block;
  }

  override ignoreEvent(): boolean {
    return true;
  }
}

const changedLine = Decoration.line({ class: 'dreva-ai-diff-line' });
const delOnlyLine = Decoration.line({ class: 'dreva-ai-diff-line dreva-ai-diff-line--del-only' });

/** The old lines of a hunk's `original`, without the empty piece after a final line break. */
export function deletedLines(original: string): string[] {
  if (original === '') return [];
  const lines = original.split('\n');
  if (lines.at(-1) === '') lines.pop();
  return lines;
}

function build(state: EditorState): DecorationSet {
  const ai = aiEditStateOf(state);
  if (ai.phase !== 'diff') return Decoration.none;
  const doc = state.doc;
  const marks: Range<Decoration>[] = [];
  const pending = ai.hunks.filter((h) => h.status === 'pending').sort((a, b) => a.from - b.from);
  for (const hunk of pending) {
    if (hunk.from > doc.length || hunk.to > doc.length) continue;
    const old = deletedLines(hunk.original);
    // A block widget sits between lines: a hunk that starts inside a line shows them above that line.
    const lineStart = doc.lineAt(hunk.from).from;
    if (old.length > 0) {
      marks.push(
        Decoration.widget({ widget: new DeletedLinesWidget(old), block: true, side: -1 }).range(lineStart),
      );
    }
    if (hunk.to > hunk.from) {
      for (let pos = hunk.from; pos < hunk.to && pos <= doc.length;) {
        const line = doc.lineAt(pos);
        marks.push(changedLine.range(line.from));
        pos = line.to + 1;
      }
    } else if (old.length > 0) {
      marks.push(delOnlyLine.range(lineStart));
    }
  }
  return Decoration.set(marks, true);
}

/** The decorations of the diff phase, rebuilt from the session's state on every transaction. */
export const aiDiffDecorations = StateField.define<DecorationSet>({
  create: build,
  update: (_value, tr) => build(tr.state),
  provide: (field) => EditorView.decorations.from(field),
});
