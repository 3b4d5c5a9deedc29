import { describe, expect, it } from 'vitest';
import { findClosingBrace, findClosingBraceCached, parseAttrList, readAttrListAt } from './attr-list';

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
    // Any white space separates items, the space outside ASCII too; a name takes _ : - and digits.
    ['.a\t#x\u000b.b\f.c\n.d\r.e\u00a0.f\u3000w=1', 'id="x" w="1" class="a b c d e f"'],
    ['data-x_1:y=2 _z .c-1', 'data-x_1:y="2" _z class="c-1"'],
    ['a=x\u00a0b', 'a="x" b'],
    ['.a\u200b', null],
  ])('%j -> %j', (text, expected) => {
    expect(parseAttrList(text)).toBe(expected);
  });
});

describe('brace scanning', () => {
  it('passes escaped braces', () => {
    expect(findClosingBrace('{a\\}b}', 0)).toBe(5);
    expect(findClosingBrace('{a', 0)).toBe(-1);
  });

  it("gives the plain scan's answer when scans share one cache, in any order", () => {
    let seed = 7;
    const next = (n: number): number => {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      return (seed >>> 8) % n;
    };
    for (let round = 0; round < 300; round++) {
      const text = Array.from({ length: next(24) }, () => '{}\\a'[next(4)]).join('');
      const cache = new Map<string, unknown>();
      const starts = Array.from({ length: text.length + 1 }, (_, i) => i).sort(() => next(3) - 1);
      for (const i of starts) {
        expect({ text, i, close: findClosingBraceCached(text, i, cache) }).toEqual({
          text,
          i,
          close: findClosingBrace(text, i),
        });
      }
    }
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
