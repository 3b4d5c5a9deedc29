// Throughput of our transformer against markdown-it on the same corpus, the cost of one
// incremental re-parse, and the timings of hostile inputs. Prints figures; never fails.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import MarkdownIt from 'markdown-it';
import type { MarkdownTransformer } from '../ui/markdown/index';
import type { AstNode } from '../ui/markdown/index';
import { runPathological } from './pathological';
import { runFullRegistryBench } from './full-registry';
import { runLineDiffBench } from './line-diff';
import { runVariedCorpusBench } from './varied-corpus';
import * as sourceEngine from './engine-entry';
import { loadBundledEngine } from './bundled-engine';
import type { EngineModule } from './bundled-engine';

const MIN_CORPUS_BYTES = 1024 * 1024;
const MIN_RUN_MS = 1500;

function specText(): string {
  const require = createRequire(import.meta.url);
  return readFileSync(require.resolve('commonmark-spec/spec.txt'), 'utf8');
}

// A document that mixes what editors write: prose with inline marks, headings, lists,
// tables, code blocks and quotes.
function generatedSection(n: number): string {
  return [
    `## Section ${n}: notes on *topic* ${n % 17}`,
    '',
    `Paragraph ${n} with **strong**, _emphasis_, \`code\`, ~~gone~~ and <https://example.com/${n}>.`,
    'A second line continues it, with a hard break at the end  ',
    'and an entity &amp; a backslash \\* escape.',
    '',
    `- item one of ${n}`,
    '- item two with *emphasis*',
    '  1. nested ordered',
    '',
    '| a | b | c |',
    '|---|:-:|--:|',
    `| ${n} | x | y |`,
    '',
    '```ts',
    `const value${n} = ${n} * 2;`,
    '```',
    '',
    `> Quoted line ${n}`,
    'lazy continuation of the quote',
    '',
    '***',
    '',
  ].join('\n');
}

function buildCorpus(): string {
  let text = specText();
  for (let n = 0; text.length < MIN_CORPUS_BYTES; n++) text += '\n' + generatedSection(n);
  return text;
}

function timeRuns(work: () => void): number {
  work();
  let runs = 0;
  const start = performance.now();
  let elapsed = 0;
  while (elapsed < MIN_RUN_MS || runs < 3) {
    work();
    runs++;
    elapsed = performance.now() - start;
  }
  return elapsed / runs;
}

function mbPerSecond(bytes: number, ms: number): string {
  return (bytes / (1024 * 1024) / (ms / 1000)).toFixed(2);
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function newTransformer(engine: EngineModule = sourceEngine): MarkdownTransformer {
  return new engine.MarkdownTransformer({
    tables: engine.DEFAULT_TABLES,
    syntaxOptions: { atx_heading: { slug: true } },
    renderOptions: { sourceLineMap: true },
  });
}

// The bundled engine is the one the program ships; the sources under tsx are timed beside it.
function throughput(corpus: string, bundled: EngineModule, form: string): void {
  const bytes = Buffer.byteLength(corpus, 'utf8');
  const theirs = new MarkdownIt();
  console.log(`corpus: ${(bytes / (1024 * 1024)).toFixed(2)} MB (spec text + generated sections)`);
  for (const [engine, name] of [
    [bundled, form],
    [sourceEngine, 'sources under tsx'],
  ] as const) {
    const ours = newTransformer(engine);
    const oursMs = timeRuns(() => ours.render(ours.parse(corpus)));
    const theirsMs = timeRuns(() => theirs.render(corpus));
    console.log(
      `ours, ${name} (parse + render):  ${oursMs.toFixed(1)} ms  ${mbPerSecond(bytes, oursMs)} MB/s`,
    );
    console.log(`markdown-it (render):   ${theirsMs.toFixed(1)} ms  ${mbPerSecond(bytes, theirsMs)} MB/s`);
    console.log(`ratio ours / markdown-it throughput: ${(theirsMs / oursMs).toFixed(3)}`);
  }
}

function blockStarts(root: AstNode): number[] {
  const starts: number[] = [];
  let line = 0;
  for (const child of root.children ?? []) {
    starts.push(line);
    line += Math.max(0, child.length);
  }
  return starts;
}

// One character typed in the middle line, again and again as a user types; each slice runs
// from the block before the edited one to the block after it, as the preview widens its range.
function incremental(corpus: string): void {
  const transformer = newTransformer();
  const lines = corpus.split('\n');
  const middle = Math.floor(lines.length / 2);
  const root = transformer.parse(corpus);
  const parseMs: number[] = [];
  const totalMs: number[] = [];
  for (let round = 0; round < 40; round++) {
    lines[middle] += 'x';
    const children = root.children!;
    const starts = blockStarts(root);
    let k = starts.findIndex(
      (start, i) => start <= middle && middle < start + Math.max(1, children[i].length),
    );
    if (k < 0) k = children.length - 1;
    const prev = Math.max(0, k - 2);
    const next = Math.min(children.length - 1, k + 2);
    const sliceFrom = starts[prev] + children[prev].length;
    const slice = lines.slice(sliceFrom, starts[next]);
    const t0 = performance.now();
    const result = transformer.parseIncremental(root, slice, {
      prevHash: children[prev].props!.id as string,
      nextHash: children[next].props!.id as string,
      previousLine: lines[sliceFrom - 1],
      // The preview knows where its neighbours stand.
      prevIndex: prev,
      nextIndex: next,
    });
    const t1 = performance.now();
    for (const node of result.nodes) transformer.renderBlock(node, root);
    const t2 = performance.now();
    parseMs.push(t1 - t0);
    totalMs.push(t2 - t0);
  }
  const blocks = root.children!.length;
  console.log(
    `incremental re-parse after a one-character edit in the middle (${blocks} top-level blocks): ` +
      `${median(parseMs).toFixed(3)} ms median, with rendering the new blocks ${median(totalMs).toFixed(3)} ms`,
  );
}

const HOSTILE: [string, () => string][] = [
  ['10,000 nested ">" on one line', () => '>'.repeat(10000) + ' a'],
  [
    '1,000 lines of growing ">" depth',
    () => Array.from({ length: 1000 }, (_, i) => '> '.repeat(i + 1) + 'a').join('\n'),
  ],
  ['long lazy quote (2,500 lazy lines)', () => '> a\n' + 'b\n'.repeat(2500)],
  ['long lazy quote (5,000 lazy lines)', () => '> a\n' + 'b\n'.repeat(5000)],
  ['deep quote with 50 lazy lines', () => '>'.repeat(10000) + ' a\n' + 'b\n'.repeat(50)],
  ['10,000 "*"', () => '*'.repeat(10000)],
  ['10,000 "["', () => '['.repeat(10000)],
  ['"*a* " x 10,000', () => '*a* '.repeat(10000)],
  ['"**a " x 5,000 nested', () => '**a '.repeat(5000) + ' b**'.repeat(5000)],
  ['"_a*" x 10,000', () => '_a*'.repeat(10000)],
  ['20,000 "<"', () => '<'.repeat(20000)],
  ['paragraph of 20,000 lines', () => 'word\n'.repeat(20000)],
];

function hostile(): void {
  const transformer = newTransformer();
  console.log('hostile inputs (parse + render):');
  for (const [name, make] of HOSTILE) {
    const text = make();
    try {
      const t0 = performance.now();
      transformer.render(transformer.parse(text));
      console.log(`  ${name.padEnd(40)} ${(performance.now() - t0).toFixed(1)} ms`);
    } catch (error) {
      console.log(`  ${name.padEnd(40)} FAILED: ${error instanceof Error ? error.message : String(error)}`);
    }
  }
}

async function main(): Promise<void> {
  try {
    const corpus = buildCorpus();
    const bundled = await loadBundledEngine();
    throughput(corpus, bundled.engine, bundled.form);
    await runVariedCorpusBench();
    incremental(corpus);
    hostile();
    runPathological();
    runFullRegistryBench();
    runLineDiffBench();
  } catch (error) {
    console.log(`benchmark stopped: ${error instanceof Error ? error.stack : String(error)}`);
  }
}

await main();
