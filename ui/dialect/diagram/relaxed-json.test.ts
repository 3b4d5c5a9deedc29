import { describe, expect, it } from 'vitest';
import { parseChartOptions } from './chart-options';
import { relaxedJsonToJson } from './relaxed-json';

describe('relaxedJsonToJson', () => {
  it('turns an object literal into JSON, keeping the white space', () => {
    const text = '{\n  // size\n  width: 10, /* px */\n  name: \'a "b"\',\n  list: [1, +2, -3.5e1,],\n}';
    const json = relaxedJsonToJson(text);
    expect(json).toBe('{\n  \n  "width": 10, \n  "name": "a \\"b\\"",\n  "list": [1, 2, -3.5e1]\n}');
    expect(JSON.parse(json)).toEqual({ width: 10, name: 'a "b"', list: [1, 2, -35] });
  });

  it.each([
    // an escaped double quote inside a single-quoted string is copied as it stands
    ['{a: \'say \\"hi\\"\'}', { a: 'say "hi"' }],
    ["{a: 'it\\'s'}", { a: "it's" }],
    ['{a: "it\\\'s"}', { a: "it's" }],
    ["{a: 'tab\\tend'}", { a: 'tab\tend' }],
    ['{true: true, f: false, n: null}', { true: true, f: false, n: null }],
    ['{$x_1 : 1}', { $x_1: 1 }],
  ])('reads %s', (text, value) => {
    expect(JSON.parse(relaxedJsonToJson(text))).toEqual(value);
  });

  it.each([
    ["{a: 'open}", 'unterminated string'],
    ['{a: undefined}', 'unsupported token: undefined'],
    ['{a: NaN}', 'unsupported token: NaN'],
    ['{a: Infinity}', 'unsupported token: Infinity'],
    ['{a: function () {}}', 'unsupported token: function'],
    ['{a: 0x1f}', 'unsupported token: x1f'],
    ['{a: -}', 'bad number'],
    ['{a: #1}', 'unsupported char: #'],
  ])('fails on %s', (text, message) => {
    expect(() => relaxedJsonToJson(text)).toThrow(new Error(message));
  });

  it('lets an unterminated block comment swallow the rest', () => {
    expect(relaxedJsonToJson('[1] /* [2]')).toBe('[1] ');
  });
});

describe('parseChartOptions', () => {
  it.each([
    ['', {}],
    ['  [1, 2] ', [1, 2]],
    ['"text"', 'text'],
    ["{title: {text: 'Sales'},}", { title: { text: 'Sales' } }],
    ['{a: NaN}', {}],
    ['{a: .5}', {}],
    ["{a: 'line\nfeed'}", {}],
    ['{a: 1},', {}],
  ])('reads %j', (text, value) => {
    expect(parseChartOptions(text)).toEqual(value);
  });
});
