// Times of the engine on hostile inputs at growing sizes, beside a normal document of the same
// size: a time that doubles with the size is linear. Prints figures only.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { CORE_TABLES, MarkdownTransformer, type ParserTable } from '../ui/markdown/index';
import { DEFAULT_TABLES } from '../ui/dialect/tables';

/** One hostile input, built to about the given number of characters. */
export interface PathologicalCase {
  name: string;
  build: (size: number) => string;
}

const repeat = (unit: string, size: number): string =>
  unit.repeat(Math.max(1, Math.ceil(size / unit.length)));
const half = (unit: string, size: number): number => Math.max(1, Math.floor(size / 2 / unit.length));

/** The inputs of the usual pathological tests of CommonMark engines. */
export const PATHOLOGICAL_CASES: readonly PathologicalCase[] = [
  {
    name: 'nested strong emphasis',
    build: (size) => '*a **a '.repeat(half('*a **a ', size)) + 'b' + ' a** a*'.repeat(half(' a** a*', size)),
  },
  { name: 'emphasis closers without openers', build: (size) => repeat('a_ ', size) },
  { name: 'emphasis openers without closers', build: (size) => repeat('_a ', size) },
  { name: 'mismatched openers and closers', build: (size) => repeat('*a_ ', size) },
  { name: 'openers and closers multiple of 3', build: (size) => 'a**b' + repeat('c* ', size) },
  { name: 'link closers without openers', build: (size) => repeat('a]', size) },
  { name: 'link openers without closers', build: (size) => repeat('[a', size) },
  { name: 'link openers and emphasis closers', build: (size) => repeat('[ a_', size) },
  { name: 'pattern "[ (](" repeated', build: (size) => repeat('[ (](', size) },
  { name: 'pattern "![[]()" repeated', build: (size) => repeat('![[]()', size) },
  { name: 'hard link and emphasis case', build: (size) => repeat('**x [a*b**c*](d)', size) },
  { name: 'nested brackets', build: (size) => '['.repeat(size / 2) + 'a' + ']'.repeat(size / 2) },
  { name: 'nested images', build: (size) => '!['.repeat(size / 4) + 'a' + '](b)'.repeat(size / 4) },
  {
    name: 'links nested in link texts',
    build: (size) => '[a '.repeat(half('[a ', size)) + '](/u)'.repeat(half('[a ', size)),
  },
  {
    name: 'references nested in bracket groups',
    build: (size) => '[a ['.repeat(half('[a [', size)) + 'x' + '][y]]'.repeat(half('[a [', size)),
  },
  { name: 'definition label open over many lines', build: (size) => '[a\n' + repeat('b\n', size) },
  { name: 'definition title open over many lines', build: (size) => '[a]:\n/u "t\n' + repeat('b\n', size) },
  { name: 'unclosed links with angle destinations', build: (size) => repeat('[a](<b', size) },
  { name: 'unclosed links', build: (size) => repeat('[a](b', size) },
  { name: 'unclosed comments', build: (size) => '</' + repeat('<!--', size) },
  { name: 'unclosed CDATA sections', build: (size) => repeat('<![CDATA[ ', size) },
  {
    name: 'backtick runs',
    build: (size) => Array.from({ length: Math.sqrt(2 * size) }, (_, i) => 'e' + '`'.repeat(i)).join(''),
  },
  { name: 'nested block quotes', build: (size) => '> '.repeat(size / 2) + 'a' },
  {
    name: 'deeply nested lists',
    build: (size) => Array.from({ length: Math.sqrt(size) }, (_, i) => '  '.repeat(i) + '* a\n').join(''),
  },
  { name: 'many link definitions', build: (size) => repeat('[a]: u\n', size) + '[a]' },
  { name: 'many references', build: (size) => repeat('[a] ', size) + '\n\n[a]: u' },
  { name: 'NUL characters', build: (size) => repeat('abc\u0000de\u0000', size) },
  { name: 'many table rows', build: (size) => 'a | b\n--|--\n' + repeat('x | y\n', size) },
  { name: 'many inline tags', build: (size) => repeat('<a href="x">b</a> ', size) },
  // Lazy continuation tests the content parsed so far at every unquoted line.
  { name: 'long lazy block quote', build: (size) => '> a\n' + repeat('b\n', size) },
  { name: 'long lazy list item', build: (size) => '- a\n' + repeat('b\n', size) },
  // Under nested containers each outer test parses the inner container again, from where the
  // test of the line before left it.
  {
    name: 'lazy lines under a nested quote',
    build: (size) => '> > a\n' + repeat('b\n', size),
  },
  {
    name: 'lazy lines under a list in a quote',
    build: (size) => '> - a\n' + repeat('b\n', size),
  },
  {
    name: 'deep quote markers, 50 lazy lines',
    build: (size) => '>'.repeat(size / 3) + ' a\n' + 'b\n'.repeat(50),
  },
  { name: 'unclosed math block openers', build: (size) => repeat('$$ x\n', size) },
  {
    name: 'nested field groups',
    build: (size) => repeat(':::: field-group\n', size) + 'x',
  },
  { name: 'attribute list openers', build: (size) => repeat('{a', size) },
  { name: 'spoilers before unclosed "{"', build: (size) => repeat('!!x!!{', size) },
];

/** A document of ordinary prose, lists, code and links of about the given size. */
export function normalDocument(size: number): string {
  const section =
    '# Heading\n\nSome *emphasis*, **strong** text and `code` with a [link](https://x.test "t").\n\n' +
    '- item one\n- item two with [ref]\n  - nested\n\n```js\nconst a = 1;\n```\n\n> quoted\n\n' +
    '| a | b |\n|---|---|\n| 1 | 2 |\n\n[ref]: /ref\n\n';
  return repeat(section, size);
}

/** The registries every input is timed with: the program runs the whole registry. */
const REGISTRIES: readonly { name: string; tables: readonly ParserTable[] }[] = [
  { name: 'core registry', tables: CORE_TABLES },
  { name: 'whole registry', tables: DEFAULT_TABLES },
];

/** The goals: a growth exponent over the sizes timed, and a ratio to the normal document. */
const MAX_EXPONENT = 1.3;
const MAX_RATIO = 10;

/** Two shapes that once cost far more than a normal document, at 40k characters, with the whole registry. */
const SPOT_SIZE = 40_000;
const SPOT_SHAPES = ['nested brackets', 'deeply nested lists'];

// Node's default young generation (16 MB semi-spaces) is smaller than the tree a parse of 60k to
// 120k characters keeps alive: past it every scavenge copies the whole tree, a step of two to
// five times that lands between two sizes for nearly every shape and for the normal document
// alike and says nothing about the engine's growth. The figures are taken in a child process
// whose young generation holds a whole parse.
const CHILD_ENV = 'PATHOLOGICAL_BENCH_CHILD';
const HEAP_FLAGS = ['--max-semi-space-size=64', '--min-semi-space-size=64', '--expose-gc'];

let collector: (() => void) | undefined;

// A collection before each sample, so garbage left by the sample before is not charged to this one.
function collect(): void {
  if (!collector) {
    setFlagsFromString('--expose-gc');
    collector = runInNewContext('gc') as () => void;
  }
  collector();
}

function timeRender(text: string, tables: readonly ParserTable[]): number {
  const transformer = new MarkdownTransformer({ tables });
  const start = performance.now();
  transformer.render(transformer.parse(text));
  return performance.now() - start;
}

// One sample renders the input `times` times, each with its own transformer, so that every size
// is timed over the same number of characters: small inputs are not timed below the noise of a
// loaded machine, and each sample allocates alike. The time is per render.
function sample(text: string, tables: readonly ParserTable[], times: number): number {
  collect();
  let total = 0;
  for (let i = 0; i < times; i++) total += timeRender(text, tables);
  return total / times;
}

// Rounds that time every size once, in turn, so that a busy moment of the machine falls on all
// sizes alike; the best sample per size counts. At least five rounds and about a second.
function bestOfRounds(texts: readonly string[], tables: readonly ParserTable[]): number[] {
  const longest = Math.max(...texts.map((text) => text.length));
  const times = texts.map((text) => Math.max(1, Math.round(longest / text.length)));
  const best = texts.map(() => Infinity);
  let spent = 0;
  for (let round = 0; round < 15 && (round < 5 || spent < 1000); round++) {
    texts.forEach((text, k) => {
      const time = sample(text, tables, times[k]);
      best[k] = Math.min(best[k], time);
      spent += time * times[k];
    });
  }
  return best;
}

// Compiled code for the shape first: its first renders would otherwise be charged to the
// smallest size and flatten the exponent.
function warmUp(text: string, tables: readonly ParserTable[]): void {
  let spent = 0;
  for (let run = 0; run < 5 && spent < 1000; run++) spent += timeRender(text, tables);
}

/** The growth exponent fitted over all sizes (least squares in log–log); 1 is linear. */
function growthExponent(sizes: readonly number[], times: readonly number[]): number {
  const xs = sizes.map(Math.log2);
  const ys = times.map(Math.log2);
  const mx = xs.reduce((a, b) => a + b, 0) / xs.length;
  const my = ys.reduce((a, b) => a + b, 0) / ys.length;
  let num = 0;
  let den = 0;
  for (let i = 0; i < xs.length; i++) {
    num += (xs[i] - mx) * (ys[i] - my);
    den += (xs[i] - mx) ** 2;
  }
  return num / den;
}

function printPathological(baseSize: number): void {
  const sizes = [baseSize, baseSize * 2, baseSize * 4];
  const cell = (value: string): string => value.padStart(9);
  const kilo = (size: number): string => size / 1000 + 'k';
  for (const { name: registry, tables } of REGISTRIES) {
    warmUp(normalDocument(baseSize), tables);
    const normal = bestOfRounds(
      sizes.map((size) => normalDocument(size)),
      tables,
    );
    console.log(
      `pathological inputs, ${registry} (ms at ${sizes.map(kilo).join(', ')} characters; ` +
        `growth exponent ${kilo(sizes[0])} to ${kilo(sizes[1])}, goal <= ${MAX_EXPONENT}, and fitted over ` +
        `${kilo(sizes[0])} to ${kilo(sizes[sizes.length - 1])}, the one "!" marks; ` +
        `worst ratio to the normal document, goal <= ${MAX_RATIO})`,
    );
    console.log(`${'normal document'.padEnd(42)} ${normal.map((t) => cell(t.toFixed(1))).join('')}`);
    for (const { name, build } of PATHOLOGICAL_CASES) {
      try {
        const texts = sizes.map(build);
        warmUp(texts[0], tables);
        const times = bestOfRounds(texts, tables);
        // Two points alone swing with a pause of the machine; the fit over three holds still.
        const pair = Math.log2(times[1] / times[0]);
        const exponent = growthExponent(sizes, times);
        const ratio = Math.max(...times.map((t, i) => t / normal[i]));
        const misses = exponent > MAX_EXPONENT || ratio > MAX_RATIO ? ' !' : '';
        console.log(
          `${name.padEnd(42)} ${times.map((t) => cell(t.toFixed(1))).join('')}` +
            `${cell(pair.toFixed(2))}${cell(exponent.toFixed(2))}${cell('x' + ratio.toFixed(1))}${misses}`,
        );
      } catch (error) {
        // A failure is a figure too: print it and go on with the next input.
        console.log(`${name.padEnd(42)} failed: ${String(error)}`);
      }
    }
  }
  const [normal] = bestOfRounds([normalDocument(SPOT_SIZE)], DEFAULT_TABLES);
  const shapes = SPOT_SHAPES.map((name) => {
    const text = PATHOLOGICAL_CASES.find((c) => c.name === name)!.build(SPOT_SIZE);
    const [time] = bestOfRounds([text], DEFAULT_TABLES);
    return `${name} ${time.toFixed(1)} ms (x${(time / normal).toFixed(1)})`;
  });
  console.log(
    `nested shapes, whole registry, ${SPOT_SIZE / 1000}k characters: ${shapes.join(', ')}; ` +
      `normal document ${normal.toFixed(1)} ms`,
  );
}

/**
 * Prints, per registry and input, the times at a base size and at twice and four times it, the
 * growth exponent fitted over them (1 is linear) and the worst ratio to the normal document of
 * the same size; "!" marks a row that misses a goal.
 */
export function runPathological(baseSize = 30_000): void {
  // The child never spawns again, whatever its flags.
  if (process.env[CHILD_ENV]) {
    printPathological(baseSize);
    return;
  }
  const loader = pathToFileURL(createRequire(import.meta.url).resolve('tsx')).href;
  const child = spawnSync(
    process.execPath,
    [...HEAP_FLAGS, '--import', loader, fileURLToPath(import.meta.url), String(baseSize)],
    { stdio: 'inherit', env: { ...process.env, [CHILD_ENV]: '1' } },
  );
  if (child.status !== 0)
    console.log(`pathological inputs stopped: ${child.error ?? `status ${child.status}`}`);
}

if (import.meta.url === `file://${process.argv[1]}`) runPathological(Number(process.argv[2]) || 30_000);
