import { SearchQuery } from '@codemirror/search';
import { EditorSelection, EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { countMatches, formatMatchCount } from './match-count';

function count(doc: string, cursor: number, spec: ConstructorParameters<typeof SearchQuery>[0]) {
  const state = EditorState.create({ doc, selection: EditorSelection.cursor(cursor) });
  return countMatches({ state }, new SearchQuery(spec));
}

describe('countMatches', () => {
  it.each([
    { name: 'empty search', doc: 'abc', at: 0, spec: { search: '' }, want: [0, 0] },
    { name: 'cursor outside all matches', doc: 'x a a a', at: 0, spec: { search: 'a' }, want: [0, 3] },
    {
      name: 'cursor at the end of the second match',
      doc: 'x a a a',
      at: 5,
      spec: { search: 'a' },
      want: [2, 3],
    },
    {
      name: 'adjacent matches: the later wins at the shared end',
      doc: 'abab',
      at: 2,
      spec: { search: 'ab' },
      want: [2, 2],
    },
    { name: 'case folds by default', doc: 'a A', at: 0, spec: { search: 'a' }, want: [1, 2] },
    { name: 'case-sensitive', doc: 'a A', at: 2, spec: { search: 'a', caseSensitive: true }, want: [0, 1] },
    {
      name: 'whole word',
      doc: 'cat concat cat',
      at: 0,
      spec: { search: 'cat', wholeWord: true },
      want: [1, 2],
    },
    { name: 'regexp', doc: 'a1 b22 c', at: 5, spec: { search: '\\d+', regexp: true }, want: [2, 2] },
    { name: 'invalid regexp', doc: '((', at: 0, spec: { search: '(', regexp: true }, want: [0, 0] },
    {
      name: 'plain mode reads \\n as a line break',
      doc: 'a\nb',
      at: 0,
      spec: { search: 'a\\nb' },
      want: [1, 1],
    },
  ])('$name', ({ doc, at, spec, want }) => {
    const { index, total } = count(doc, at, spec);
    expect([index, total]).toEqual(want);
  });
});

describe('formatMatchCount', () => {
  it.each([
    [0, 0, '无结果'],
    [0, 3, '3 处'],
    [2, 3, '2/3'],
  ])('(%i, %i) gives %j', (index, total, text) => expect(formatMatchCount(index, total)).toBe(text));
});
