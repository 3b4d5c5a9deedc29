import { EditorState, Text } from '@codemirror/state';
import { describe, expect, it, vi } from 'vitest';
import { editorChange } from './source-editor';

describe('editorChange', () => {
  it('joins the document once, on the first read of the text, and hands out the document itself', () => {
    const doc = Text.of(['# One', '', 'two']);
    const join = vi.spyOn(doc, 'toString');
    const tr = [EditorState.create({ doc }).update({ changes: { from: 0, insert: 'x' } })];
    const change = editorChange(doc, tr);
    expect(join).not.toHaveBeenCalled();
    expect(change.doc).toBe(doc);
    expect(change.tr).toBe(tr);
    expect([change.markdown, change.markdown]).toEqual(['# One\n\ntwo', '# One\n\ntwo']);
    expect(join).toHaveBeenCalledTimes(1);
    // The first event after creation carries no transactions at all.
    expect('tr' in editorChange(doc)).toBe(false);
  });
});
