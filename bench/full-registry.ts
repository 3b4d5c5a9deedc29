// Throughput of the full default registry (core and dialect) beside markdown-it, on a document
// written in the dialect. markdown-it reads the dialect's constructs as plain Markdown, so the
// ratio shows what the dialect costs, not a like-for-like race. Prints figures only.
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import MarkdownIt from 'markdown-it';
import { MarkdownTransformer } from '../ui/markdown/index';
import { DEFAULT_TABLES } from '../ui/dialect/tables';

const SAMPLE_URL = new URL('../ui/dialect/acceptance/every-construct.md', import.meta.url);
const TARGET_SIZE = 1 << 20;
const ROUNDS = 5;

/** About a megabyte of dialect text: the every-construct sample repeated, front matter once. */
export function buildDialectCorpus(size = TARGET_SIZE): string {
  const sample = readFileSync(SAMPLE_URL, 'utf8');
  const body = sample.replace(/^---\n[\s\S]*?\n---\n/, '');
  const parts = [sample];
  let length = sample.length;
  while (length < size) {
    parts.push(body);
    length += body.length + 1;
  }
  return parts.join('\n');
}

function megabytesPerSecond(text: string, run: () => void): number {
  run();
  const start = performance.now();
  for (let i = 0; i < ROUNDS; i++) run();
  const seconds = (performance.now() - start) / 1000;
  return (Buffer.byteLength(text) * ROUNDS) / (1 << 20) / seconds;
}

/** Prints parse and render throughput of the full registry and of markdown-it on one corpus. */
export function benchFullRegistry(name: string, corpus: string): void {
  const ours = new MarkdownTransformer({
    tables: DEFAULT_TABLES,
    renderOptions: { sourceLineMap: true },
    syntaxOptions: { code: { enhanced: true, mermaidApiHost: false, echartsApiHost: false } },
  });
  const reference = new MarkdownIt({ html: true, linkify: false });
  const oursRate = megabytesPerSecond(corpus, () => ours.render(ours.parse(corpus)));
  const referenceRate = megabytesPerSecond(corpus, () => reference.render(corpus));
  console.log(
    `${name} (${(corpus.length / 1024).toFixed(0)} KiB): full registry ${oursRate.toFixed(2)} MB/s, ` +
      `markdown-it ${referenceRate.toFixed(2)} MB/s, ratio ${(oursRate / referenceRate).toFixed(2)}`,
  );
}

// Fence openers without closers run to the end of the document and nest: each level rescans
// what follows it, bounded by the engine's nesting cap.
const FENCE_HOSTILE: [string, (n: number) => string][] = [
  ['unclosed boxes', (n) => '::: tip\n'.repeat(n)],
  ['unclosed timelines', (n) => '::: timeline\n- [1] a\n'.repeat(n)],
  ['boxes nested and closed', (n) => '::: tip\n'.repeat(n) + ':::\n'.repeat(n)],
  ['empty grid openers', (n) => ':::: card-grid\n'.repeat(n)],
  ['columns opening boxes', (n) => '::: cols\n' + '@col\n::: tip\n'.repeat(n)],
  ['tab lines', (n) => '::: tabs\n' + '@tab a\nx\n'.repeat(n) + ':::\n'],
];

/** Prints parse and render times of hostile fence inputs at doubling sizes. */
export function benchFenceHostile(): void {
  const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });
  console.log('hostile fence inputs (parse + render), 2,000 / 4,000 / 8,000 repetitions:');
  for (const [name, build] of FENCE_HOSTILE) {
    const times = [2000, 4000, 8000].map((n) => {
      const text = build(n);
      const start = performance.now();
      transformer.render(transformer.parse(text));
      return `${(performance.now() - start).toFixed(1)} ms`;
    });
    console.log(`  ${name.padEnd(40)} ${times.join('  ')}`);
  }
}

/** The dialect corpus and the hostile fence inputs. */
export function runFullRegistryBench(): void {
  benchFullRegistry('dialect corpus', buildDialectCorpus());
  benchFenceHostile();
}
