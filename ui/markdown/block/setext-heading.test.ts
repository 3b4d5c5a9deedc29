import { describe, expect, it } from 'vitest';
import type { BlockParseContext } from '../parser';
import { SetextHeadingParser } from './setext-heading';

const outside = { inContainer: () => false } as BlockParseContext;

describe('setext look-ahead on a line list that grows', () => {
  // Lists that stay short, that grow past the length scanned without a memo, and that grow past
  // the length given a typed memo.
  it.each([
    [40, 200],
    [120, 60],
    [4000, 2],
  ])(
    'answers as a fresh parser does on a copy, whatever the order of questions (%i steps)',
    (steps, rounds) => {
      let seed = 11;
      const next = (n: number): number => {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        return (seed >>> 8) % n;
      };
      const kinds = ['a', 'a', 'a', 'b', '', '===', '---', '- x'];
      for (let round = 0; round < rounds; round++) {
        const parser = new SetextHeadingParser();
        const lines: string[] = [];
        for (let step = 0; step < steps; step++) {
          if (lines.length === 0 || next(3) === 0) lines.push(kinds[next(kinds.length)]);
          const index = next(lines.length);
          const expected = new SetextHeadingParser().canOpenAt([...lines], index, outside);
          expect({ lines: [...lines], index, open: parser.canOpenAt(lines, index, outside) }).toEqual({
            lines: [...lines],
            index,
            open: expected,
          });
        }
      }
    },
  );
});
