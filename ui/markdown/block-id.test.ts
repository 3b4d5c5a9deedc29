import { describe, expect, it } from 'vitest';
import { BlockIds, contentHashOf, hash, hashCode, hashCodeOfText, hashLines, randomString } from './block-id';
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

  it("hashes lines as the joined text, whatever the lines' lengths and units", () => {
    // Lines of every length around the four-unit steps, with units up to 0xffff.
    const units = 'a\u00e9\u4e2d\uffff\ud83d\ude00 \t#';
    for (let n = 0; n < 40; n++) {
      const lines = Array.from({ length: 1 + (n % 4) }, (_, l) =>
        Array.from({ length: (n * 7 + l * 3) % 11 }, (_, k) => units[(n + k * 5 + l) % units.length]).join(
          '',
        ),
      );
      expect(hashLines(lines, 0, lines.length)).toBe(hash(lines.join('')));
      expect(contentHashOf(hashCode(lines, 0, lines.length))).toBe(hash(lines.join('')));
      // The same lines read from the text they were split from, from any line on.
      const starts = new Int32Array(lines.length + 1);
      lines.forEach((line, l) => (starts[l + 1] = starts[l] + line.length + 1));
      const from = n % lines.length;
      expect(contentHashOf(hashCodeOfText(lines.join('\n'), starts, from, lines.length))).toBe(
        hash(lines.slice(from).join('')),
      );
    }
  });

  it('hashes long lines that end in lines hashed before as the lines themselves', () => {
    const long = 'ab\u4e2d>'.repeat(2000) + 'x';
    // Each case: the lines one parse hashes in turn, innermost quote level first.
    const cases: [string, string[][]][] = [
      ['quote levels from the inside out', [[long], ['>' + long], ['> >' + long], ['>>> >' + long]]],
      ['another line of the same length', [[long], [long.slice(0, -1) + 'y'], ['>' + long]]],
      ['more markers than are looked past', [[long], ['-'.repeat(65) + long], ['-'.repeat(64) + long]]],
      ['a line that only starts like one hashed', [[long], [long + '>'], ['>' + long + '>']]],
      [
        'several long lines in one block',
        [
          [long, '', long],
          ['>' + long, 'short', '>' + long],
        ],
      ],
      ['the same line again', [[long], [long], ['> ' + long]]],
    ];
    for (const [name, blocks] of cases) {
      const ids = new BlockIds();
      for (const lines of blocks) {
        expect(contentHashOf(ids.ofLines(lines, 0, lines.length)), name).toBe(hash(lines.join('')));
      }
      // The same lines read from the text they were split from.
      const fromText = new BlockIds();
      for (const lines of blocks) {
        const starts = new Int32Array(lines.length + 1);
        lines.forEach((line, l) => (starts[l + 1] = starts[l] + line.length + 1));
        const text = lines.join('\n');
        expect(contentHashOf(fromText.ofText(text, starts, 0, lines.length)), name).toBe(
          hash(lines.join('')),
        );
      }
    }
  });

  // Hashes 35, 36, 1295 and 1296: where the count of digits changes.
  it.each(['#', '$', ')\x18', ')\x19'])('writes the digits of the hash of %j as hash() does', (text) => {
    expect(contentHashOf(hashCode([text], 0, 1))).toBe(hash(text));
  });

  it('draws every letter and digit, and nothing else, across pool refills', () => {
    // Enough ids to empty the random pool several times over.
    const seen = new Set<string>();
    for (let i = 0; i < 10000; i++) for (const ch of hashCode(['x'], 0, 1).split('_')[1]) seen.add(ch);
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
