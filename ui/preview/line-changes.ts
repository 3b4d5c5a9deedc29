import type { ChangeSet, Text, Transaction } from '@codemirror/state';
import { spliceList, type LineChange, type LineView } from '../markdown';

/** The document before and after a burst of transactions. */
export interface ChangeDocs {
  oldDoc: Text;
  newDoc: Text;
}

/** A burst of edits as one change set and the documents at its two ends. */
export interface EditBurst extends ChangeDocs {
  changes: ChangeSet;
}

/**
 * BURST (null for none yet) with the document-changing ones of TRANSACTIONS added. Only their
 * changes are kept, not the transactions: each holds the editor's whole state before and after
 * it, and a long burst of typing would keep every one of them until the preview renders.
 */
export function addToBurst(burst: EditBurst | null, transactions: readonly Transaction[]): EditBurst | null {
  let out = burst;
  for (const tr of transactions) {
    if (!tr.docChanged) continue;
    out = out
      ? { changes: out.changes.compose(tr.changes), oldDoc: out.oldDoc, newDoc: tr.state.doc }
      : { changes: tr.changes, oldDoc: tr.startState.doc, newDoc: tr.state.doc };
  }
  return out;
}

/** The edited line ranges of a burst. */
export function burstLineChanges(burst: EditBurst | null): LineChange[] {
  if (!burst) return [];
  const { oldDoc, newDoc } = burst;
  const changes: LineChange[] = [];
  burst.changes.iterChanges((fromA, toA, fromB, toB) => {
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

/** The edited line ranges of a burst of editor transactions, composed into one change set. */
export function lineChangesOf(transactions: readonly Transaction[] | null | undefined): LineChange[] {
  return burstLineChanges(addToBurst(null, transactions ?? []));
}

/** The old and new document of the document-changing transactions, or null when none changed it. */
export function changeDocs(transactions: readonly Transaction[] | null | undefined): ChangeDocs | null {
  const burst = addToBurst(null, transactions ?? []);
  return burst && { oldDoc: burst.oldDoc, newDoc: burst.newDoc };
}

// The editor counts a last, empty line after a final line break; the line list does not.
function endsWithBreak(doc: Text): boolean {
  return doc.lines > 1 && doc.line(doc.lines).length === 0;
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
 * Edits a line list in place into the new document's lines: each changed range is replaced by
 * the new document's lines, read from the editor's document instead of splitting the whole text.
 * Gives a view of the lines as they were, or null (and leaves the list alone) when the list is
 * not the old document's.
 */
export function spliceChangedLines(
  lines: string[],
  changes: readonly LineChange[],
  docs: ChangeDocs,
): LineView | null {
  const { oldDoc, newDoc } = docs;
  const oldLength = lines.length;
  const oldBreak = endsWithBreak(oldDoc);
  if (oldLength + (oldBreak ? 1 : 0) !== oldDoc.lines) return null;
  const joined = joinShared(changes);
  let newCount = oldDoc.lines;
  for (const c of joined) newCount += c.toB - c.fromB - (c.toA - c.fromA);
  if (newCount !== newDoc.lines) return null;
  if (joined.some((c) => c.fromA < 1 || c.toA > oldDoc.lines || c.fromB < 1 || c.toB > newDoc.lines))
    return null;
  if (oldBreak) lines.push('');
  const saved: string[][] = [];
  // From the last change back, so that the old line numbers of earlier ones still hold.
  for (let k = joined.length - 1; k >= 0; k--) {
    const c = joined[k];
    const replacement: string[] = [];
    for (let n = c.fromB; n <= c.toB; n++) replacement.push(newDoc.line(n).text);
    saved[k] = lines.slice(c.fromA - 1, c.toA);
    spliceList(lines, c.fromA - 1, c.toA - c.fromA + 1, replacement);
  }
  if (endsWithBreak(newDoc)) lines.pop();
  return {
    length: oldLength,
    at(index: number): string | undefined {
      if (index < 0 || index >= oldLength) return undefined;
      let offset = 0;
      for (let k = 0; k < joined.length; k++) {
        const c = joined[k];
        if (index < c.fromA - 1) break;
        if (index <= c.toA - 1) return saved[k][index - (c.fromA - 1)];
        offset += c.toB - c.fromB - (c.toA - c.fromA);
      }
      return lines[index + offset] ?? '';
    },
  };
}
