import { StateEffect, StateField } from '@codemirror/state';

/** The two texts of the last HTML paste and which of them stands in the document. */
export interface PasteChoice {
  from: number;
  to: number;
  plainText: string;
  markdownText: string;
  active: 'markdown' | 'plain';
}

/** Records a paste choice; the transaction carrying it keeps it even though it changes the document. */
export const setPasteChoice = StateEffect.define<PasteChoice>();

/** The last paste choice, cleared by any later edit or selection change. */
export const pasteChoiceField = StateField.define<PasteChoice | null>({
  create: () => null,
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(setPasteChoice)) return effect.value;
    // The range is never mapped: after an edit it could no longer say what to swap.
    if (value && (tr.docChanged || tr.selection)) return null;
    return value;
  },
});
