// Full parse and render with the whole registry beside markdown-it (html on), on a megabyte that
// never repeats: every copy of the samples has its words changed, so no cache keyed by content
// can serve a later copy from an earlier one. Prints medians of interleaved runs and the bytes
// each parse allocates. Prints figures only.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';
import { GCProfiler, getHeapStatistics } from 'node:v8';
import MarkdownIt from 'markdown-it';
import * as sourceEngine from './engine-entry';
import { loadBundledEngine } from './bundled-engine';
import type { EngineModule } from './bundled-engine';

const TARGET_SIZE = 1 << 20;
const ROUNDS = 20;
// Lower-case words of four letters or more that are not tag, entity, path or scheme names.
const WORD = /(?<![</&\w.:#-])([a-z]{4,})\b/g;

function samples(): string[] {
  const require = createRequire(import.meta.url);
  const spec = readFileSync(require.resolve('commonmark-spec/spec.txt'), 'utf8');
  const dialect = readFileSync(
    new URL('../ui/dialect/acceptance/every-construct.md', import.meta.url),
    'utf8',
  );
  return [spec, dialect.replace(/^---\n[\s\S]*?\n---\n/, '')];
}

// The copy number as letters, so a changed word stays a word.
function tag(copy: number): string {
  let out = '';
  for (let n = copy + 1; n > 0; n = Math.floor((n - 1) / 26))
    out = String.fromCharCode(97 + ((n - 1) % 26)) + out;
  return out;
}

/** About a megabyte of the spec text and the dialect sample, each copy's words made its own. */
export function buildVariedCorpus(size = TARGET_SIZE): string {
  const parts: string[] = [];
  let length = 0;
  const sources = samples();
  for (let copy = 0; length < size; copy++) {
    const suffix = tag(copy);
    const text = sources[copy % sources.length].replace(WORD, (word) => word + suffix);
    parts.push(text);
    length += text.length + 1;
  }
  return parts.join('\n');
}

// Bytes allocated on the heap while work runs: what each collection found used, less what the
// previous one left, plus what is in use at the end.
function allocatedBytes(work: () => void): number {
  const profiler = new GCProfiler();
  const start = getHeapStatistics().used_heap_size;
  profiler.start();
  work();
  const end = getHeapStatistics().used_heap_size;
  let total = 0;
  let previous = start;
  for (const gc of profiler.stop()?.statistics ?? []) {
    total += gc.beforeGC.heapStatistics.usedHeapSize - previous;
    previous = gc.afterGC.heapStatistics.usedHeapSize;
  }
  return total + end - previous;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const mb = (bytes: number): string => (bytes / (1 << 20)).toFixed(1);

interface SplitTimes {
  oursParse: number;
  oursRender: number;
  referenceParse: number;
  referenceRender: number;
}

// Medians of each phase, timed inside whole runs: each render takes the tree its parse just
// made, so the two phases add up to a whole run and each side's progress shows on its own.
function splitTimes(
  ours: InstanceType<EngineModule['MarkdownTransformer']>,
  reference: InstanceType<typeof MarkdownIt>,
  corpus: string,
  rounds: number,
): SplitTimes {
  const times: number[][] = [[], [], [], []];
  for (let round = 0; round < rounds; round++) {
    let start = performance.now();
    const root = ours.parse(corpus);
    let middle = performance.now();
    ours.render(root);
    times[0].push(middle - start);
    times[1].push(performance.now() - middle);
    start = performance.now();
    const tokens = reference.parse(corpus, {});
    middle = performance.now();
    reference.renderer.render(tokens, reference.options, {});
    times[2].push(middle - start);
    times[3].push(performance.now() - middle);
  }
  const [oursParse, oursRender, referenceParse, referenceRender] = times.map(median);
  return { oursParse, oursRender, referenceParse, referenceRender };
}

// One engine form against markdown-it, interleaved in this process.
function measure(engine: EngineModule, form: string, corpus: string, rounds: number): void {
  const ours = new engine.MarkdownTransformer({
    tables: engine.DEFAULT_TABLES,
    renderOptions: { sourceLineMap: true },
  });
  const reference = new MarkdownIt({ html: true });
  const runOurs = (): void => void ours.render(ours.parse(corpus));
  const runReference = (): void => void reference.render(corpus);
  runOurs();
  runReference();
  const oursMs: number[] = [];
  const referenceMs: number[] = [];
  for (let round = 0; round < rounds; round++) {
    let start = performance.now();
    runOurs();
    oursMs.push(performance.now() - start);
    start = performance.now();
    runReference();
    referenceMs.push(performance.now() - start);
  }
  const ratio = median(referenceMs) / median(oursMs);
  const split = splitTimes(ours, reference, corpus, rounds);
  console.log(
    `non-repeating corpus (${mb(corpus.length)} MB, full registry, ${form}, medians of ${rounds}): ` +
      `ours ${median(oursMs).toFixed(1)} ms, markdown-it ${median(referenceMs).toFixed(1)} ms, ` +
      `speed ratio ours / markdown-it ${ratio.toFixed(3)}`,
  );
  console.log(
    `  parse only: ours ${split.oursParse.toFixed(1)} ms, markdown-it ${split.referenceParse.toFixed(1)} ms; ` +
      `render only: ours ${split.oursRender.toFixed(1)} ms, markdown-it ${split.referenceRender.toFixed(1)} ms`,
  );
  console.log(
    `  allocated per parse + render: ours ${mb(allocatedBytes(runOurs))} MB, ` +
      `markdown-it ${mb(allocatedBytes(runReference))} MB`,
  );
}

/**
 * Prints the medians, the ratio and the allocation per parse of both: first the engine as the
 * program ships it (bundled), then as the sources run under tsx, module by module.
 */
export async function runVariedCorpusBench(rounds = ROUNDS): Promise<void> {
  const corpus = buildVariedCorpus();
  const bundled = await loadBundledEngine();
  measure(bundled.engine, bundled.form, corpus, rounds);
  measure(sourceEngine, 'sources under tsx', corpus, rounds);
}

if (process.argv[2] === '--alone') await runVariedCorpusBench(Number(process.argv[3] ?? ROUNDS));
