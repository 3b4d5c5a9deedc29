// Times of the engine on hostile inputs at growing sizes, beside a normal document of the same
// size: a time that doubles with the size is linear. Prints figures only.
import { performance } from 'node:perf_hooks';
import { CORE_TABLES, MarkdownTransformer, type ParserTable } from '../ui/markdown/index';
import { DEFAULT_TABLES } from '../ui/dialect/tables';

/** One hostile input, built to about the given number of characters. */
export interface PathologicalCase {
  name: string;
  build: (size: number) => string;
  /** The registry's tables; the core alone when absent. */
  tables?: readonly ParserTable[];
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
  { name: 'unclosed links with angle destinations', build: (size) => repeat('[a](<b', size) },
  { name: 'unclosed links', build: (size) => repeat('[a](b', size) },
  { name: 'unclosed comments', build: (size) => '</' + repeat('<!--', size) },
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
  { name: 'long lazy block quote', build: (size) => '> a\n' + repeat('b\n', size), tables: DEFAULT_TABLES },
  { name: 'long lazy list item', build: (size) => '- a\n' + repeat('b\n', size), tables: DEFAULT_TABLES },
  // Under nested containers each outer test parses the inner container again, from where the
  // test of the line before left it.
  {
    name: 'lazy lines under a nested quote',
    build: (size) => '> > a\n' + repeat('b\n', size),
    tables: DEFAULT_TABLES,
  },
  {
    name: 'lazy lines under a list in a quote',
    build: (size) => '> - a\n' + repeat('b\n', size),
    tables: DEFAULT_TABLES,
  },
  {
    name: 'deep quote markers, 50 lazy lines',
    build: (size) => '>'.repeat(size / 3) + ' a\n' + 'b\n'.repeat(50),
    tables: DEFAULT_TABLES,
  },
  { name: 'unclosed math block openers', build: (size) => repeat('$$ x\n', size), tables: DEFAULT_TABLES },
  {
    name: 'nested field groups',
    build: (size) => repeat(':::: field-group\n', size) + 'x',
    tables: DEFAULT_TABLES,
  },
  { name: 'attribute list openers', build: (size) => repeat('{a', size), tables: DEFAULT_TABLES },
  { name: 'spoilers before unclosed "{"', build: (size) => repeat('!!x!!{', size), tables: DEFAULT_TABLES },
];

/** A document of ordinary prose, lists, code and links of about the given size. */
export function normalDocument(size: number): string {
  const section =
    '# Heading\n\nSome *emphasis*, **strong** text and `code` with a [link](https://x.test "t").\n\n' +
    '- item one\n- item two with [ref]\n  - nested\n\n```js\nconst a = 1;\n```\n\n> quoted\n\n' +
    '| a | b |\n|---|---|\n| 1 | 2 |\n\n[ref]: /ref\n\n';
  return repeat(section, size);
}

function timeRender(text: string, tables: readonly ParserTable[]): number {
  const transformer = new MarkdownTransformer({ tables });
  const start = performance.now();
  transformer.render(transformer.parse(text));
  return performance.now() - start;
}

// The better of a few runs, so one collection pause does not decide the figure.
function bestOf(text: string, tables: readonly ParserTable[] = CORE_TABLES, runs = 3): number {
  let best = Infinity;
  for (let i = 0; i < runs; i++) best = Math.min(best, timeRender(text, tables));
  return best;
}

/** Prints, per input, the time at a base size and at twice and four times that size. */
export function runPathological(baseSize = 30_000): void {
  const sizes = [baseSize, baseSize * 2, baseSize * 4];
  const row = (name: string, times: number[]): string =>
    `${name.padEnd(42)} ${times.map((t) => t.toFixed(1).padStart(9)).join('')}   x${(times[2] / times[0]).toFixed(1)}`;
  console.log(
    `pathological inputs (ms at ${sizes.map((s) => s / 1000 + 'k').join(', ')} characters; linear is x4)`,
  );
  console.log(
    row(
      'normal document',
      sizes.map((size) => bestOf(normalDocument(size))),
    ),
  );
  for (const { name, build, tables } of PATHOLOGICAL_CASES) {
    try {
      console.log(
        row(
          tables === DEFAULT_TABLES ? `${name} (full)` : name,
          sizes.map((size) => bestOf(build(size), tables)),
        ),
      );
    } catch (error) {
      // A failure is a figure too: print it and go on with the next input.
      console.log(`${name.padEnd(42)} failed: ${String(error)}`);
    }
  }
}

if (import.meta.url === `file://${process.argv[1]}`) runPathological(Number(process.argv[2]) || 30_000);
