import { describe, expect, it } from 'vitest';
import { contentHashOf, hash, hashCode, randomString } from './block-id';
import { ParserStore } from './parser-store';
import { createNode } from './ast';
import type { BlockParseContext } from './parser';

describe('block ids', () => {
  it.each([
    ['', '0'],
    ['abc', '22ci'],
  ])('hash(%j) = %s', (text, expected) => {
    expect(hash(text)).toBe(expected);
  });

  it('hashes as unsigned 32 bits at most 7 base-36 digits', () => {
    const h = hash('x'.repeat(1000) + '\uffff');
    expect(h).toMatch(/^[0-9a-z]{1,7}$/);
    expect(parseInt(h, 36)).toBeLessThan(2 ** 32);
  });

  it('joins the lines without separator and adds 16 random characters', () => {
    const a = hashCode(['ab', 'c'], 0, 2);
    const b = hashCode(['abc'], 0, 1);
    expect(contentHashOf(a)).toBe(contentHashOf(b));
    expect(a).toMatch(/^[0-9a-z]+_[A-Za-z0-9]{16}$/);
    expect(a).not.toBe(b);
    expect(randomString(5)).toHaveLength(5);
  });

  it('draws every letter and digit, and nothing else, across pool refills', () => {
    // Enough ids to empty the random pool several times over.
    const seen = new Set<string>();
    for (let i = 0; i < 2000; i++) for (const ch of hashCode(['x'], 0, 1).split('_')[1]) seen.add(ch);
    for (const ch of randomString(500)) seen.add(ch);
    expect([...seen].sort().join('')).toBe(
      [...'0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'].sort().join(''),
    );
  });
});

describe('ParserStore', () => {
  const ctx = {} as BlockParseContext;

  it('keeps entries in insertion order and reports deletes', () => {
    const store = new ParserStore();
    expect(store.delete('x')).toBe(false);
    expect(store.has('x')).toBe(false);
    store.set('b', 1);
    store.set('a', 2);
    expect([...store.getAll().keys()]).toEqual(['b', 'a']);
    expect(store.delete('b')).toBe(true);
    store.registerFinalizer('f', () => undefined);
    store.clear();
    expect(store.getAll().size).toBe(0);
    expect(store.getAllFinalizers().size).toBe(1);
  });

  it('returns the same root without finalizers, and chains replacement roots', () => {
    const store = new ParserStore();
    const root = createNode('root', 0, undefined, []);
    expect(store.finalize(root, ctx)).toBe(root);
    const replaced = createNode('root', 0, undefined, []);
    const seen: unknown[] = [];
    store.registerFinalizer('footnotes', () => replaced);
    store.registerFinalizer('other', (r) => void seen.push(r));
    store.registerFinalizer('footnotes', () => replaced);
    expect([...store.getAllFinalizers().keys()]).toEqual(['footnotes', 'other']);
    expect(store.finalize(root, ctx)).toBe(replaced);
    expect(seen).toEqual([replaced]);
  });
});
