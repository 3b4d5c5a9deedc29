import { describe, expect, it } from 'vitest';
import { formatFrontMatterValue, resolveFrontMatterPath } from './front-matter-value';
import { isFrontMatterFence, parseFrontMatterYaml } from './front-matter-yaml';

const matter = parseFrontMatterYaml([
  'title: Hello',
  'a: {b: 3}',
  'list: [x, y]',
  'tags: [a, null, "", b]',
  'author: {name: X, age: 1.0}',
  'empty: ""',
  'nothing: null',
  'flag: false',
  'lt: "<b>"',
  'nested: [[1, 2], [], {k: v}]',
]);

describe('front matter paths', () => {
  it.each([
    ['title', 'Hello'],
    ['a.b', '3'],
    ['list.1', 'y'],
    ['tags', 'a, b'],
    ['author', '{"name":"X","age":1}'],
    ['author.age', '1'],
    ['empty', ''],
    ['flag', 'false'],
    ['lt', '<b>'],
    ['nested', '1, 2, {"k":"v"}'],
  ])('%s shows %j', (path, text) => {
    expect(formatFrontMatterValue(resolveFrontMatterPath(matter, path))).toBe(text);
  });

  // Plain property look-ups would find these on every object or list.
  it.each([
    'nothing',
    'missing',
    'constructor',
    '__proto__',
    'toString',
    'title.length',
    'list.length',
    'list.2',
    'list.01x',
    'list.-1',
    'title.0',
    'a.b.c',
    '',
  ])('%s has no value', (path) => {
    expect(formatFrontMatterValue(resolveFrontMatterPath(matter, path))).toBeUndefined();
  });

  it('has no value without a mapping', () => {
    expect(resolveFrontMatterPath(undefined, 'title')).toBeUndefined();
    expect(resolveFrontMatterPath(['x'], '0')).toBeUndefined();
  });

  // Keys that look like array indexes used to come first.
  it.each([
    [['m: {b: 1, 2: x, a: 3}'], 'm', '{"b":1,"2":"x","a":3}'],
    [['m:', '  z: 1', '  10: a', '  1: b'], 'm', '{"z":1,"10":"a","1":"b"}'],
    [['m: [{b: 1, 0: x}]'], 'm', '{"b":1,"0":"x"}'],
    [['a: &r {k: 1, 0: z}', 'b: {n: *r, 5: y}'], 'b', '{"n":{"k":1,"0":"z"},"5":"y"}'],
  ])('%j shows %s with its keys in document order', (lines, path, text) => {
    expect(formatFrontMatterValue(resolveFrontMatterPath(parseFrontMatterYaml(lines), path))).toBe(text);
  });

  it('reads an own key named like a prototype member when the document wrote it', () => {
    const own = parseFrontMatterYaml(['constructor: built']);
    expect(resolveFrontMatterPath(own, 'constructor')).toBe('built');
  });
});

describe('front matter YAML', () => {
  it.each([
    [[''], {}],
    [['- a', '- b'], {}],
    [['just text'], {}],
    [['a: [unclosed'], {}],
    [['a: 1', 'a: 2'], {}],
    [['  title: x  ', ''], { title: 'x' }],
  ])('%j reads as %j', (lines, expected) => {
    expect(parseFrontMatterYaml(lines)).toEqual(expected);
  });

  it.each([
    ['---', true],
    ['---   ', true],
    ['--- yaml', true],
    ['---\tx', true],
    ['----', false],
    ['---x', false],
    [' ---', false],
    ['--', false],
  ])('fence %j is %s', (line, fence) => {
    expect(isFrontMatterFence(line)).toBe(fence);
  });
});

describe('self-referencing front matter', () => {
  // An anchor used inside its own value builds a cyclic structure.
  const cyclic = parseFrontMatterYaml([
    'map: &m',
    '  name: x',
    '  self: *m',
    'list: &l [1, *l, 2]',
    'shared: &s [a]',
    'twice: [*s, *s]',
  ]);
  it.each([
    ['map', '{"name":"x"}'],
    ['map.self.self.name', 'x'],
    ['list', '1, 2'],
    ['twice', 'a, a'],
  ])('%s shows %j', (path, text) => {
    expect(formatFrontMatterValue(resolveFrontMatterPath(cyclic, path))).toBe(text);
  });
});
