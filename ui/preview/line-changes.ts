import type { ChangeSet, Transaction } from '@codemirror/state';
import type { LineChange } from './line-change';

/** The edited line ranges of a burst of editor transactions, composed into one change set. */
export function convert2DrevaChanges(transactions: readonly Transaction[] | null | undefined): LineChange[] {
  const kept = (transactions ?? []).filter((tr) => tr.docChanged);
  if (kept.length === 0) return [];
  let composed: ChangeSet = kept[0].changes;
  for (const tr of kept.slice(1)) composed = composed.compose(tr.changes);
  const oldDoc = kept[0].startState.doc;
  const newDoc = kept[kept.length - 1].state.doc;
  const changes: LineChange[] = [];
  composed.iterChanges((fromA, toA, fromB, toB) => {
    const a0 = oldDoc.lineAt(fromA).number;
    const a1 = oldDoc.lineAt(toA).number;
    const b0 = newDoc.lineAt(fromB).number;
    const b1 = newDoc.lineAt(toB).number;
    changes.push({
      fromA: a0,
      toA: a1,
      fromB: b0,
      toB: b1,
      deletedLines: a1 - a0,
      insertedLines: b1 - b0,
      isFullDocument: fromA === 0 && toA === oldDoc.length,
    });
  });
  return changes;
}
