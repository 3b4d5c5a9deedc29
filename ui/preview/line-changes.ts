import type { ChangeSet, Text, Transaction } from '@codemirror/state';
import { spliceList } from '../markdown/top-marks';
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

/** The document before and after a burst of transactions. */
export interface ChangeDocs {
  oldDoc: Text;
  newDoc: Text;
}

/** The old and new document of the document-changing transactions, or null when none changed it. */
export function changeDocs(transactions: readonly Transaction[] | null | undefined): ChangeDocs | null {
  const kept = (transactions ?? []).filter((tr) => tr.docChanged);
  if (kept.length === 0) return null;
  return { oldDoc: kept[0].startState.doc, newDoc: kept[kept.length - 1].state.doc };
}

// The editor counts a last, empty line after a final line break; the line list does not.
function endsWithBreak(doc: Text): boolean {
  return doc.lines > 1 && doc.line(doc.lines).length === 0;
}

/**
 * The new line list: the old one with each changed range replaced by the new document's lines,
 * read from the editor's document instead of splitting the whole text. Null when the old lines
 * are not the old document's.
 */
export function spliceChangedLines(
  oldLines: readonly string[],
  changes: readonly LineChange[],
  docs: ChangeDocs,
): string[] | null {
  const { oldDoc, newDoc } = docs;
  const lines = oldLines.slice();
  if (endsWithBreak(oldDoc)) lines.push('');
  if (lines.length !== oldDoc.lines) return null;
  // From the last change back, so that the old line numbers of earlier ones still hold.
  for (let c = changes.length - 1; c >= 0; c--) {
    const ch = changes[c];
    const replacement: string[] = [];
    for (let n = ch.fromB; n <= ch.toB; n++) replacement.push(newDoc.line(n).text);
    spliceList(lines, ch.fromA - 1, ch.toA - ch.fromA + 1, replacement);
  }
  if (lines.length !== newDoc.lines) return null;
  if (endsWithBreak(newDoc)) lines.pop();
  return lines;
}
