// Runs the CommonMark examples through the core engine and checks the list of known deviations.
import { createRequire } from 'node:module';
import { CORE_TABLES, MarkdownTransformer } from '../../ui/markdown/index';
import { KNOWN_DEVIATIONS } from './known-deviations';
import { normalizeHtml } from './normalize';

interface SpecExample {
  markdown: string;
  html: string;
  section: string;
  number: number;
}

const { tests } = createRequire(import.meta.url)('commonmark-spec') as { tests: SpecExample[] };
// The examples write tabs as arrows.
const withTabs = (text: string): string => text.replace(/→/g, '\t');

function render(markdown: string): string {
  const transformer = new MarkdownTransformer({ tables: CORE_TABLES });
  try {
    return transformer.render(transformer.parse(markdown));
  } catch (error) {
    return `(threw ${String(error)})`;
  }
}

const deviations = new Map(KNOWN_DEVIATIONS.map((d) => [d.example, d.reason]));
const unexpected: string[] = [];
const nowPassing: string[] = [];
let passed = 0;
for (const example of tests) {
  const markdown = withTabs(example.markdown);
  const expected = withTabs(example.html);
  const actual = render(markdown);
  const ok = normalizeHtml(actual) === normalizeHtml(expected);
  if (ok) passed++;
  const reason = deviations.get(example.number);
  if (ok && reason !== undefined) {
    nowPassing.push(`example ${example.number} passes but is listed as a deviation (${reason})`);
  } else if (!ok && reason === undefined) {
    unexpected.push(
      `example ${example.number} (${example.section}) fails\n` +
        `-- markdown\n${markdown}-- expected\n${expected}-- actual\n${actual}`,
    );
  }
}

for (const line of [...unexpected, ...nowPassing]) console.log(line);
console.log(`${passed}/${tests.length} passed (${deviations.size} known deviations)`);
if (unexpected.length > 0 || nowPassing.length > 0) process.exitCode = 1;
