import { describe, expect, it } from 'vitest';
import type { AstNode } from './ast';
import { splitLines } from './split-lines';
import { MarkdownTransformer } from './transformer';
import { seededRandom } from './testing/random';

const PIECES = [
  'a',
  'word',
  ' ',
  '  ',
  '\t',
  '*',
  '**',
  '_',
  '__',
  '`',
  '``',
  '~~',
  '\\',
  '&amp;',
  '&#0;',
  '<',
  '>',
  '<https://a.b>',
  '[',
  ']',
  '#',
  '=',
  '-',
  '(',
  ')',
  '\u00a0',
  '中',
  '\ud83d\ude00',
];
const LINE_STARTS = [
  '',
  '',
  '',
  '# ',
  '## ',
  '> ',
  '>> ',
  '   > ',
  '    ',
  '\t',
  '---',
  '***',
  '===',
  '- ',
  '1. ',
];

function randomLine(next: () => number): string {
  let line = LINE_STARTS[Math.floor(next() * LINE_STARTS.length)];
  const count = Math.floor(next() * 8);
  for (let i = 0; i < count; i++) line += PIECES[Math.floor(next() * PIECES.length)];
  return line;
}

function randomDocument(next: () => number): string {
  const lines: string[] = [];
  const count = 1 + Math.floor(next() * 30);
  for (let i = 0; i < count; i++) lines.push(next() < 0.2 ? '' : randomLine(next));
  return lines.join(next() < 0.1 ? '\r\n' : '\n');
}

function lineCount(text: string): number {
  return text.replace(/\r\n?/g, '\n').replace(/\n$/, '').split('\n').length;
}

/** Start line of every top-level block, from the running sum of lengths. */
function blockStarts(root: AstNode): number[] {
  const starts: number[] = [];
  let line = 0;
  for (const child of root.children ?? []) {
    starts.push(line);
    line += Math.max(0, child.length);
  }
  return starts;
}

const SEEDS = Array.from({ length: 300 }, (_, i) => i + 1);

describe('random documents', () => {
  const transformer = new MarkdownTransformer({ syntaxOptions: { atx_heading: { slug: true } } });

  it('never throw, and the top-level lengths add up to the line count', () => {
    for (const seed of SEEDS) {
      const text = randomDocument(seededRandom(seed));
      const root = transformer.parse(text);
      const sum = (root.children ?? []).reduce((total, child) => total + Math.max(0, child.length), 0);
      expect({ seed, sum }).toEqual({ seed, sum: lineCount(text) });
      expect(root.length).toBe(lineCount(text));
      expect(typeof transformer.render(root)).toBe('string');
    }
  });

  it('re-parse after a random edit renders as a full parse of the edited text', () => {
    for (const seed of SEEDS) {
      const next = seededRandom(seed * 7919);
      const oldLines = splitLines(randomDocument(next) + '\n\n' + randomDocument(next));
      // A trailing line feed keeps a last empty line: the text splits back into exactly these lines.
      const root = transformer.parse(oldLines.join('\n') + '\n');
      // One edit: replace a run of lines by random ones.
      const from = Math.floor(next() * oldLines.length);
      const to = Math.min(oldLines.length, from + Math.floor(next() * 3));
      const inserted = Array.from({ length: Math.floor(next() * 3) }, () => randomLine(next));
      const newLines = [...oldLines.slice(0, from), ...inserted, ...oldLines.slice(to)];
      // Re-parse between blank lines around the edit, as the preview widens its range: after a
      // blank line nothing of these constructs carries on, so the slice parses as in full.
      const children = root.children!;
      const starts = blockStarts(root);
      let prev = -1;
      for (let k = 0; k < children.length; k++) {
        if (children[k].type === 'blank_line' && starts[k] + 1 <= from - 1) prev = k;
      }
      let next2 = -1;
      for (let k = children.length - 1; k > 0; k--) {
        if (children[k - 1].type === 'blank_line' && starts[k] >= to + 1) next2 = k;
      }
      const sliceFrom = prev < 0 ? 0 : starts[prev] + children[prev].length;
      const oldSliceTo = next2 < 0 ? oldLines.length : starts[next2];
      const sliceTo = oldSliceTo + newLines.length - oldLines.length;
      const slice = newLines.slice(sliceFrom, sliceTo);
      transformer.parseIncremental(root, slice, {
        prevHash: prev < 0 ? '' : (children[prev].props!.id as string),
        nextHash: next2 < 0 ? '' : (children[next2].props!.id as string),
        previousLine: sliceFrom > 0 ? newLines[sliceFrom - 1] : undefined,
      });
      const full = transformer.parse(newLines.join('\n') + '\n');
      // Lists, fences and raw HTML blocks can carry on past a blank line, so an edit may join
      // the slice to a block after it: a re-parse of the slice alone is only expected to agree
      // when the full parse has block boundaries where the slice starts and ends.
      const fullStarts = [...blockStarts(full), full.length];
      if (!fullStarts.includes(sliceFrom) || !fullStarts.includes(sliceTo)) continue;
      expect({ seed, html: transformer.render(root) }).toEqual({ seed, html: transformer.render(full) });
      expect(root.length).toBe(full.length);
    }
  });
});
