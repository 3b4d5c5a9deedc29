import { StateEffect, StateField } from '@codemirror/state';

/** Where an upload's placeholder stands in the document and the text it was inserted with. */
export interface UploadPlaceholder {
  from: number;
  to: number;
  text: string;
}

/** Records a placeholder; its positions are those of the document after the transaction. */
export const addUploadPlaceholder = StateEffect.define<UploadPlaceholder & { id: number }>();

/** Forgets the placeholder of an upload id. */
export const removeUploadPlaceholder = StateEffect.define<number>();

/** The placeholders of the uploads still running, by upload id, mapped through every edit. */
export const uploadPlaceholderField = StateField.define<ReadonlyMap<number, UploadPlaceholder>>({
  create: () => new Map(),
  update(value, tr) {
    const effects = tr.effects.filter((e) => e.is(addUploadPlaceholder) || e.is(removeUploadPlaceholder));
    if (effects.length === 0 && (!tr.docChanged || value.size === 0)) return value;
    const next = new Map<number, UploadPlaceholder>();
    // Text typed right at either edge stays outside the range, so it does not spoil the check that
    // the placeholder is still intact.
    for (const [id, { from, to, text }] of value) {
      next.set(id, { from: tr.changes.mapPos(from, 1), to: tr.changes.mapPos(to, -1), text });
    }
    for (const effect of effects) {
      if (effect.is(addUploadPlaceholder)) {
        const { id, from, to, text } = effect.value;
        next.set(id, { from, to, text });
      } else if (effect.is(removeUploadPlaceholder)) {
        next.delete(effect.value);
      }
    }
    return next;
  },
});
