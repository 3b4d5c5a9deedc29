import { describe, expect, it } from 'vitest';
import { findClosingBrace, parseAttrList, readAttrListAt } from './attr-list';

describe('parseAttrList', () => {
  it.each([
    ['.a .b #x', 'id="x" class="a b"'],
    ['#x #y', 'id="x" id="y"'],
    ['width=20 hidden', 'width="20" hidden'],
    ['title="a \\" <b>"', 'title="a &quot; &lt;b&gt;"'],
    ["title='x y'", 'title="x y"'],
    ['class="a  b" .c', 'class="a b c"'],
    ['onclick="alert(1)" ONLOAD=x onfocus', ''],
    ['href="javascript:alert(1)" .a', 'class="a"'],
    ['href=/ok', 'href="/ok"'],
    ['.', null],
    ['title="open', null],
    ['title=', null],
    ['9x', null],
  ])('%j -> %j', (text, expected) => {
    expect(parseAttrList(text)).toBe(expected);
  });
});

describe('brace scanning', () => {
  it('passes escaped braces', () => {
    expect(findClosingBrace('{a\\}b}', 0)).toBe(5);
    expect(findClosingBrace('{a', 0)).toBe(-1);
  });

  it.each([
    [' \n {.a} rest', { next: 7, attr: 'class="a"' }],
    ['{.a', { next: 0, attr: null }],
    ['x{.a}', { next: 0, attr: null }],
    ['{"}', { next: 0, attr: null }],
  ])('readAttrListAt %j', (text, expected) => {
    expect(readAttrListAt(text, 0)).toEqual(expected);
  });
});
