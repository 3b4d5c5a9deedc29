// @vitest-environment happy-dom
import { EditorState, Text } from '@codemirror/state';
import { describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import type { BusEvents } from '../core/events';
import { editorChange, SourceEditor } from './source-editor';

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

  it.each([
    ['the string it was made of, not joined', 'a\nb', false],
    ['a join where a CRLF became one line break', 'a\r\nb', true],
    ['a join where a lone CR became a line break, the length the same', 'a\rb', true],
    ['a join when the string is another text of the same length', 'a\nc', true],
  ])('reads %s', (_, made, joins) => {
    const doc = Text.of(['a', 'b']);
    const join = vi.spyOn(doc, 'toString');
    expect(editorChange(doc, undefined, made).markdown).toBe('a\nb');
    expect(join).toHaveBeenCalledTimes(joins ? 1 : 0);
  });
});

describe('SourceEditor', () => {
  it.each([
    ['a text of line feeds as given', 'one\ntwo', 'one\ntwo', false],
    ['a CRLF text with line feeds', 'one\r\ntwo', 'one\ntwo', true],
  ])('announces %s, when it makes the document and when it replaces it', async (_, value, text, joins) => {
    const bus = new EventBus();
    const changes: BusEvents['editor:change'][] = [];
    bus.on('editor:change', (change) => changes.push(change));
    const editor = new SourceEditor(document.createElement('div'), bus, { value });
    await vi.waitFor(() => expect(changes).toHaveLength(1));
    editor.setMarkdown(`${value}!`);
    expect(changes).toHaveLength(2);
    changes.forEach((change, i) => {
      const join = vi.spyOn(change.doc!, 'toString');
      expect(change.markdown).toBe(i === 0 ? text : `${text}!`);
      expect(join).toHaveBeenCalledTimes(joins ? 1 : 0);
    });
    editor.destroy();
  });
});
