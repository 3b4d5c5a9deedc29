// The line diff of the AI answers on whole documents: a rewrite of every line (beyond the table
// limit) and scattered edits small enough for the full table. Prints figures only.
import { performance } from 'node:perf_hooks';
import { buildDiffHunks, MAX_TABLE_CELLS } from '../ui/ai/line-diff';

function documentLines(count: number, edit: (i: number) => boolean): [string, string] {
  const oldLines: string[] = [];
  const newLines: string[] = [];
  for (let i = 0; i < count; i++) {
    const line = `Line ${i} of the document, with some words to compare (${(i * 7919) % 1000}).\n`;
    oldLines.push(line);
    newLines.push(edit(i) ? line.replace('Line', 'Row') : line);
  }
  return [oldLines.join(''), newLines.join('')];
}

const CASES: [string, () => [string, string]][] = [
  ['20,000 lines, every line changed', () => documentLines(20_000, () => true)],
  ['20,000 lines, every 100th line changed', () => documentLines(20_000, (i) => i % 100 === 50)],
  ['5,000 lines, every 50th line changed', () => documentLines(5_000, (i) => i % 50 === 25)],
];

/** Times `buildDiffHunks` on each case and prints the time, the hunks and the heap growth (the table until it is collected). */
export function runLineDiffBench(): void {
  console.log(`line diff (table limit ${MAX_TABLE_CELLS.toLocaleString('en')} cells):`);
  for (const [name, make] of CASES) {
    const [oldText, newText] = make();
    const heapBefore = process.memoryUsage();
    const t0 = performance.now();
    const hunks = buildDiffHunks(oldText, newText, 0);
    const ms = performance.now() - t0;
    const after = process.memoryUsage();
    const grown = after.heapUsed + after.arrayBuffers - heapBefore.heapUsed - heapBefore.arrayBuffers;
    console.log(
      `  ${name.padEnd(40)} ${ms.toFixed(1).padStart(8)} ms  ${String(hunks.length).padStart(4)} hunks  ` +
        `${(Math.max(0, grown) / (1024 * 1024)).toFixed(1)} MB heap growth`,
    );
  }
}
