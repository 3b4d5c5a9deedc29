import { StateEffect, StateField, type EditorState } from '@codemirror/state';

/** Where an upload's placeholder stands in the document and the text it was inserted with. */
export interface UploadPlaceholder {
  from: number;
  to: number;
  text: string;
  /** Set when a rewrite of its text by the program (an AI answer) left no copy of the placeholder. */
  lost?: boolean;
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
    for (const [id, record] of value) {
      next.set(id, {
        ...record,
        from: tr.changes.mapPos(record.from, 1),
        to: tr.changes.mapPos(record.to, -1),
      });
    }
    for (const effect of effects) {
      if (effect.is(addUploadPlaceholder)) {
        const { id, ...record } = effect.value;
        next.set(id, record);
      } else if (effect.is(removeUploadPlaceholder)) {
        next.delete(effect.value);
      }
    }
    return next;
  },
});

/**
 * The effects that carry the placeholders standing in `from`..`to` of `state` over to `text`, when
 * the program writes that text in their place at `at` of the new document: a placeholder whose text
 * the new text still holds goes there, any other is marked lost, so its upload can say so.
 */
export function carryPlaceholders(
  state: EditorState,
  rewrites: readonly { from: number; to: number; at: number; text: string }[],
): StateEffect<unknown>[] {
  const records = state.field(uploadPlaceholderField, false);
  if (!records || records.size === 0) return [];
  const effects: StateEffect<unknown>[] = [];
  for (const rewrite of rewrites) {
    let searchFrom = 0;
    const inside = [...records].filter(([, r]) => r.from >= rewrite.from && r.to <= rewrite.to && !r.lost);
    for (const [id, record] of inside.sort((a, b) => a[1].from - b[1].from)) {
      const found = rewrite.text.indexOf(record.text, searchFrom);
      if (found < 0) {
        effects.push(
          addUploadPlaceholder.of({ id, from: rewrite.at, to: rewrite.at, text: record.text, lost: true }),
        );
        continue;
      }
      searchFrom = found + record.text.length;
      const from = rewrite.at + found;
      effects.push(addUploadPlaceholder.of({ id, from, to: from + record.text.length, text: record.text }));
    }
  }
  return effects;
}
