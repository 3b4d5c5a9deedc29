import { describe, expect, it } from 'vitest';
import {
  buildDiffHunks,
  hasPendingHunks,
  lcsDiff,
  MAX_TABLE_CELLS,
  linesWithBreaks,
  type Hunk,
} from './line-diff';

type Row = [string, string, number, [string, string, number, number][]];

describe('buildDiffHunks', () => {
  // [old, new, start, hunks as [original, result, from, to]]
  const cases: Row[] = [
    ['a\nb\nc\n', 'a\nB\nc\n', 10, [['b\n', 'B\n', 12, 14]]],
    ['a\nb\n', 'a\nb', 0, [['b\n', 'b', 2, 3]]],
    ['x\n', 'y\n', 0, [['x\n', 'y\n', 0, 2]]],
    ['a\n\nb\n', 'a\nb\n', 0, [['\n', '', 2, 2]]],
    [
      'p\nq\n',
      'q\np\n',
      0,
      [
        ['p\n', '', 0, 0],
        ['', 'p\n', 2, 4],
      ],
    ],
    ['a\nb', 'b\na', 0, [['a\nb', 'b\na', 0, 3]]],
    ['', 'new\n', 5, [['', 'new\n', 5, 9]]],
    ['old\n', '', 5, [['old\n', '', 5, 5]]],
    ['a\nb\n', 'a\nb\n', 0, []],
    ['', '', 0, []],
    // Positions count UTF-16 units; a carriage return is an ordinary character.
    ['😀\r\nb\n', '😀\nb\n', 1, [['😀\r\n', '😀\n', 1, 4]]],
    // A removal and an addition between the same equal lines are one hunk, deletions first.
    ['a\nx\ny\nb\n', 'a\nz\nb\n', 0, [['x\ny\n', 'z\n', 2, 4]]],
    [
      'a\nb\nc\nd\n',
      'A\nb\nc\nD\n',
      0,
      [
        ['a\n', 'A\n', 0, 2],
        ['d\n', 'D\n', 6, 8],
      ],
    ],
  ];
  it.each(cases)('%j → %j at %d', (oldText, newText, start, expected) => {
    expect(buildDiffHunks(oldText, newText, start)).toEqual(
      expected.map(([original, result, from, to], i) => ({
        id: String(i),
        status: 'pending',
        original,
        result,
        from,
        to,
      })),
    );
  });

  it('walks equal lines back from the end first (an added copy of the first line goes before it)', () => {
    expect(lcsDiff('a\nb\n', 'a\nX\na\nb\n')).toEqual([
      { kind: 'add', text: 'a\nX\n' },
      { kind: 'equal', text: 'a\nb\n' },
    ]);
  });
});

describe('linesWithBreaks', () => {
  it.each([
    ['a\nb\n', ['a\n', 'b\n', '']],
    ['a\nb', ['a\n', 'b']],
    ['', []],
    ['\n', ['\n', '']],
  ])('%j', (text, lines) => expect(linesWithBreaks(text)).toEqual(lines));
});

// The length of the longest common line subsequence, from a plain full table.
function lcsLength(oldText: string, newText: string): number {
  // The empty last "line" of a text ending in a line break is no line of the text.
  const a = linesWithBreaks(oldText).filter((line) => line !== '');
  const b = linesWithBreaks(newText).filter((line) => line !== '');
  const L = Array.from({ length: a.length + 1 }, () => new Array<number>(b.length + 1).fill(0));
  for (let i = 1; i <= a.length; i++)
    for (let j = 1; j <= b.length; j++)
      L[i]![j] = a[i - 1] === b[j - 1] ? L[i - 1]![j - 1]! + 1 : Math.max(L[i - 1]![j]!, L[i]![j - 1]!);
  return L[a.length]![b.length]!;
}

function random(seed: number): () => number {
  let s = seed;
  return () => {
    s = (s + 0x6d2b79f5) | 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function randomText(next: () => number): string {
  const lines = ['a\n', 'b\n', 'c\n', '\n', 'a', 'b'];
  return Array.from({ length: Math.floor(next() * 12) }, () => lines[Math.floor(next() * lines.length)]).join(
    '',
  );
}

// Writes every hunk's original back over its result, last hunk first.
function rejectAll(newText: string, hunks: Hunk[], start: number): string {
  let text = newText;
  for (const hunk of [...hunks].reverse())
    text = text.slice(0, hunk.from - start) + hunk.original + text.slice(hunk.to - start);
  return text;
}

describe('line diff properties', () => {
  it('rejecting every hunk gives the old text back, and the equal lines are a longest common run', () => {
    const next = random(29);
    for (let round = 0; round < 2000; round++) {
      const oldText = randomText(next);
      const newText = randomText(next);
      const what = JSON.stringify([oldText, newText]);
      const hunks = buildDiffHunks(oldText, newText, 7);
      expect(rejectAll(newText, hunks, 7), what).toBe(oldText);
      const ops = lcsDiff(oldText, newText);
      const joined = (kind: string) =>
        ops
          .filter((op) => op.kind === 'equal' || op.kind === kind)
          .map((op) => op.text)
          .join('');
      expect([joined('del'), joined('add')], what).toEqual([oldText, newText]);
      const equalLines = ops
        .filter((op) => op.kind === 'equal')
        .flatMap((op) => linesWithBreaks(op.text))
        .filter((line) => line !== '').length;
      expect(equalLines, what).toBe(lcsLength(oldText, newText));
      expect(hunks.map((h) => h.id)).toEqual(hunks.map((_, i) => String(i)));
    }
  });

  it('makes the changed middle of a whole-document rewrite one hunk instead of filling a table', () => {
    const lines = 20_000;
    expect(lines * lines).toBeGreaterThan(MAX_TABLE_CELLS);
    const body = (tag: string) => Array.from({ length: lines }, (_, i) => `${tag} ${i}\n`).join('');
    const oldText = `head\n${body('old')}tail\n`;
    const newText = `head\n${body('new')}tail\n`;
    const hunks = buildDiffHunks(oldText, newText, 0);
    expect(hunks).toEqual([
      {
        id: '0',
        status: 'pending',
        original: body('old'),
        result: body('new'),
        from: 5,
        to: 5 + body('new').length,
      },
    ]);
    expect(rejectAll(newText, hunks, 0)).toBe(oldText);
  });
});

describe('a long document', () => {
  it('keeps three changed lines near the end three hunks, though the whole text is over the table cap', () => {
    const lines = Array.from({ length: 5_800 }, (_, i) => `line ${i}\n`);
    expect(lines.length * lines.length).toBeGreaterThan(MAX_TABLE_CELLS);
    const changed = [5_700, 5_720, 5_790];
    const edited = lines.map((line, i) => (changed.includes(i) ? `changed ${i}\n` : line));
    const hunks = buildDiffHunks(lines.join(''), edited.join(''), 0);
    expect(hunks.map((h) => [h.original, h.result])).toEqual(
      changed.map((i) => [`line ${i}\n`, `changed ${i}\n`]),
    );
  });
});

describe('hasPendingHunks', () => {
  it('is true while any hunk is pending', () => {
    const [first, second] = buildDiffHunks('a\nb\nc\n', 'A\nb\nC\n', 0);
    expect(hasPendingHunks([first!, second!])).toBe(true);
    expect(hasPendingHunks([{ ...first!, status: 'accepted' }, second!])).toBe(true);
    expect(
      hasPendingHunks([
        { ...first!, status: 'accepted' },
        { ...second!, status: 'rejected' },
      ]),
    ).toBe(false);
    expect(hasPendingHunks([])).toBe(false);
  });
});
