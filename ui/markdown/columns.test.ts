import { describe, expect, it } from 'vitest';
import {
  columnWidth,
  expandLeadingTabs,
  indentWidth,
  isIndentedLine,
  leadingSpaceCount,
  offsetAtColumn,
  removeColumns,
  stripCodeIndent,
} from './columns';
import { createNode } from './ast';
import { lastLeafBlock, withContainer } from './lazy';
import type { BlockParseContext } from './parser';

describe('columns', () => {
  it.each([
    ['    a', 3, 4, 5],
    ['\ta', 0, 4, 5],
    [' \ta', 1, 4, 5],
    ['  \t a', 2, 5, 6],
    ['a\tb', 0, 0, 5],
  ])('%j', (line, spaces, indent, width) => {
    expect(leadingSpaceCount(line)).toBe(spaces);
    expect(indentWidth(line)).toBe(indent);
    expect(columnWidth(line)).toBe(width);
  });

  it('finds offsets and removes columns through tabs', () => {
    expect(offsetAtColumn('  \tx', 4)).toBe(3);
    expect(offsetAtColumn('ab', 9)).toBe(2);
    expect(removeColumns('      code')).toBe('  code');
    expect(removeColumns('\tcode')).toBe('code');
    expect(stripCodeIndent('    \tcode')).toBe('    code');
    expect(expandLeadingTabs(' \ta\tb')).toBe('    a\tb');
    expect(isIndentedLine('   x')).toBe(false);
    expect(isIndentedLine('\tx')).toBe(true);
  });
});

describe('lazy continuation helpers', () => {
  it('finds the last leaf block through containers', () => {
    const p = createNode('paragraph', 1, undefined, []);
    const quote = createNode('blockquote', 2, undefined, [createNode('hr', 1), p]);
    expect(lastLeafBlock([])).toBeUndefined();
    expect(lastLeafBlock([createNode('hr', 1), quote])).toBe(p);
    expect(lastLeafBlock([createNode('blockquote', 1, undefined, [])])?.type).toBe('blockquote');
  });

  it('restores the container depth when the work throws', () => {
    let depth = 0;
    const ctx = {
      enterContainer: () => depth++,
      exitContainer: () => depth--,
    } as unknown as BlockParseContext;
    expect(() =>
      withContainer(ctx, () => {
        throw new Error('x');
      }),
    ).toThrow('x');
    expect(depth).toBe(0);
  });
});
