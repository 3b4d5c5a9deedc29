// Throughput of the full default registry (core and dialect) beside markdown-it, on a document
// written in the dialect. markdown-it reads the dialect's constructs as plain Markdown, so the
// ratio shows what the dialect costs, not a like-for-like race. Prints figures only.
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import MarkdownIt from 'markdown-it';
import { MarkdownTransformer } from '../ui/markdown/index';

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

/** The dialect corpus measured on its own. */
export function runFullRegistryBench(): void {
  benchFullRegistry('dialect corpus', buildDialectCorpus());
}
