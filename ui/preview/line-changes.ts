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

/** Lines by index: a plain list, or the view of a list as it was before an edit. */
export interface LineView {
  readonly length: number;
  at(index: number): string | undefined;
}

// Changes that share a line become one: each line is then replaced once.
function joinShared(changes: readonly LineChange[]): LineChange[] {
  const joined: LineChange[] = [];
  for (const c of changes) {
    const last = joined[joined.length - 1];
    if (last && c.fromA <= last.toA) {
      const toA = Math.max(last.toA, c.toA);
      const toB = Math.max(last.toB, c.toB);
      joined[joined.length - 1] = {
        ...last,
        toA,
        toB,
        deletedLines: toA - last.fromA,
        insertedLines: toB - last.fromB,
      };
    } else joined.push(c);
  }
  return joined;
}

/**
 * The new document's lines: the old list with each changed range replaced by the new document's
 * lines, read from the editor's document instead of splitting the whole text. The old list is
 * left as it is: parsers remember answers per line list, so a list once handed to them must
 * never change. Null when the list is not the old document's.
 */
export function spliceChangedLines(
  lines: readonly string[],
  changes: readonly LineChange[],
  docs: ChangeDocs,
): string[] | null {
  const { oldDoc, newDoc } = docs;
  const oldBreak = endsWithBreak(oldDoc);
  if (lines.length + (oldBreak ? 1 : 0) !== oldDoc.lines) return null;
  const joined = joinShared(changes);
  let newCount = oldDoc.lines;
  for (const c of joined) newCount += c.toB - c.fromB - (c.toA - c.fromA);
  if (newCount !== newDoc.lines) return null;
  if (joined.some((c) => c.fromA < 1 || c.toA > oldDoc.lines || c.fromB < 1 || c.toB > newDoc.lines))
    return null;
  // A copy is one move of the list's memory; the splices below move only its tail.
  const next = lines.slice();
  if (oldBreak) next.push('');
  // From the last change back, so that the old line numbers of earlier ones still hold.
  for (let k = joined.length - 1; k >= 0; k--) {
    const c = joined[k];
    const replacement: string[] = [];
    for (let n = c.fromB; n <= c.toB; n++) replacement.push(newDoc.line(n).text);
    spliceList(next, c.fromA - 1, c.toA - c.fromA + 1, replacement);
  }
  if (endsWithBreak(newDoc)) next.pop();
  return next;
}
