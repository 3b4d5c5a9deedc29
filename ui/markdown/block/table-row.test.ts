import { describe, expect, it } from 'vitest';
import { parseDelimiterRow, splitTableRow } from './table-row';

describe('splitTableRow', () => {
  it.each([
    ['| a | b |', { cells: ['a', 'b'], hasUnescapedPipe: true }],
    ['a | b', { cells: ['a', 'b'], hasUnescapedPipe: true }],
    ['a', { cells: ['a'], hasUnescapedPipe: false }],
    ['| a', { cells: ['a'], hasUnescapedPipe: true }],
    ['`a\\|b` | c', { cells: ['`a|b`', 'c'], hasUnescapedPipe: true }],
    ['a \\| b', { cells: ['a | b'], hasUnescapedPipe: false }],
    ['a | |', { cells: ['a', ''], hasUnescapedPipe: true }],
    ['   ', null],
  ])('%j', (line, expected) => {
    expect(splitTableRow(line)).toEqual(expected);
  });
});

describe('parseDelimiterRow', () => {
  it.each([
    ['| :-- | --: | :-: | --- |', ['left', 'right', 'center', 'none']],
    ['---', ['none']],
    ['- - -', null],
    [':', null],
    ['| -- | |', null],
    ['| a |', null],
  ])('%j', (line, expected) => {
    expect(parseDelimiterRow(line)).toEqual(expected);
  });
});
