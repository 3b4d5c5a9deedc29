import { describe, expect, it } from 'vitest';
import { COLUMN_STYLE_KEYS, LAYOUT_STYLE_KEYS, parseStyleDecls } from './style-decls';

describe('parseStyleDecls', () => {
  it.each([
    ['width=30%', 'width:30%'],
    ['width=30%;color:red', ''],
    ['color=red width=10em', 'width:10em'],
    ["flex='2 1 0'", 'flex:2 1 0'],
    ['flex="1 1 auto" ORDER=2', 'flex:1 1 auto;order:2'],
    ['width=""', ''],
    ['width="  "', ''],
    ['width="url(x)" min-width=EXPRESSION(1)', ''],
    ['width="<b>" max-width={x}', ''],
  ])('column line %j gives %j', (text, expected) => {
    expect(parseStyleDecls(text, COLUMN_STYLE_KEYS)).toBe(expected);
  });

  it('keeps only the keys of the set it is given', () => {
    expect(parseStyleDecls('gap=1rem width=10%', LAYOUT_STYLE_KEYS)).toBe('gap:1rem');
    expect(parseStyleDecls('gap=1rem width=10%', COLUMN_STYLE_KEYS)).toBe('width:10%');
  });
});
