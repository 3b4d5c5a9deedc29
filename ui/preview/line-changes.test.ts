import { EditorState, type Transaction } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { addToBurst, burstLineChanges, lineChangesOf } from './line-changes';

const doc = 'one\ntwo\nthree\nfour\nfive';
const state = EditorState.create({ doc });
const line = (n: number) => state.doc.line(n);

describe('lineChangesOf', () => {
  it.each([
    ['typing inside line 3', { from: line(3).from + 1, insert: 'x' }, [3, 3, 3, 3, 0, 0, false]],
    ['Enter inside line 3', { from: line(3).from + 2, insert: '\n' }, [3, 3, 3, 4, 0, 1, false]],
    ['deleting from line 2 to line 4', { from: line(2).from, to: line(4).from }, [2, 4, 2, 2, 2, 0, false]],
    ['replacing the whole text', { from: 0, to: doc.length, insert: 'new' }, [1, 5, 1, 1, 4, 0, true]],
  ])('%s', (_name, change, [fromA, toA, fromB, toB, deletedLines, insertedLines, isFullDocument]) => {
    expect(lineChangesOf([state.update({ changes: change })])).toEqual([
      { fromA, toA, fromB, toB, deletedLines, insertedLines, isFullDocument },
    ]);
  });

  it('counts an edit of an empty document as a full-document change', () => {
    const empty = EditorState.create({ doc: '' });
    expect(lineChangesOf([empty.update({ changes: { from: 0, insert: 'a' } })])[0].isFullDocument).toBe(true);
  });

  it('composes a burst and ignores selection-only transactions', () => {
    const t1 = state.update({ changes: { from: line(1).from, insert: 'a' } });
    const t2 = t1.state.update({ selection: { anchor: 0 } });
    const t3 = t2.state.update({ changes: { from: t2.state.doc.line(5).from, insert: 'b\n' } });
    const changes = lineChangesOf([t1, t2, t3] as Transaction[]);
    expect(changes.map((c) => [c.fromA, c.toA, c.fromB, c.toB])).toEqual([
      [1, 1, 1, 1],
      [5, 5, 5, 6],
    ]);
    expect(lineChangesOf([t2])).toEqual([]);
    expect(lineChangesOf(undefined)).toEqual([]);
  });

  it('gives a burst added to a key at a time the changes and documents of the whole burst', () => {
    const t1 = state.update({ changes: { from: line(1).from, insert: 'a' } });
    const t2 = t1.state.update({ selection: { anchor: 0 } });
    const t3 = t2.state.update({ changes: { from: t2.state.doc.line(5).from, insert: 'b\n' } });
    const t4 = t3.state.update({ changes: { from: 0, to: 2 } });
    const keys = [t1, t2, t3, t4] as Transaction[];
    const burst = keys.reduce((b, tr) => addToBurst(b, [tr]), addToBurst(null, []));
    expect(burstLineChanges(burst)).toEqual(lineChangesOf(keys));
    expect(burst?.oldDoc).toBe(state.doc);
    expect(burst?.newDoc).toBe(t4.state.doc);
    expect(addToBurst(null, [t2])).toBeNull();
  });
});
