import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { type PasteChoice, pasteChoiceField, setPasteChoice } from './paste-choice';

const choice: PasteChoice = { from: 0, to: 2, plainText: 'b', markdownText: '**', active: 'markdown' };

describe('pasteChoiceField', () => {
  const pasted = EditorState.create({ doc: 'xy', extensions: pasteChoiceField }).update({
    changes: { from: 0, insert: '**' },
    effects: setPasteChoice.of(choice),
  }).state;

  it('keeps the choice of a transaction that also changes the document', () => {
    expect(pasted.field(pasteChoiceField)).toEqual(choice);
  });

  it.each([
    ['an edit', { changes: { from: 3, insert: 'z' } }, null],
    ['a selection change', { selection: { anchor: 1 } }, null],
    ['a transaction that changes neither', { scrollIntoView: true }, choice],
  ])('after %s', (_name, spec, expected) => {
    expect(pasted.update(spec).state.field(pasteChoiceField)).toEqual(expected);
  });
});
