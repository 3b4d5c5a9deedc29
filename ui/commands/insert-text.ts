import type { EditorCommand } from './editor-command';
import { replaceMainSelection } from './primitives';

function isOffset(value: unknown, length: number): value is number {
  return Number.isInteger(value) && (value as number) >= 0 && (value as number) <= length;
}

/** Inserts the payload's text at the main selection, optionally selecting a part of it. */
export const insertTextCommand: EditorCommand = {
  execute(view, payload) {
    if (typeof payload === 'string') {
      replaceMainSelection(view, payload);
      return true;
    }
    if (typeof payload !== 'object' || payload === null) return false;
    const { text, selectFrom, selectTo } = payload as {
      text?: unknown;
      selectFrom?: unknown;
      selectTo?: unknown;
    };
    if (typeof text !== 'string' || text === '') return false;
    // Offsets outside the text would make the editor throw on the new selection.
    if (selectFrom === undefined) {
      replaceMainSelection(view, text);
      return true;
    }
    if (!isOffset(selectFrom, text.length)) return false;
    if (selectTo !== undefined && !isOffset(selectTo, text.length)) return false;
    replaceMainSelection(view, text, selectFrom, selectTo);
    return true;
  },
};
