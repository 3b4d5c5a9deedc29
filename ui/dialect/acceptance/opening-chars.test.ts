import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../../markdown/transformer';
import { DEFAULT_TABLES } from '../tables';

// The block engine asks a parser only at lines whose first character past spaces and tabs is
// one it declares: a parser that can open anywhere else would silently stop opening there.
const SAMPLE = readFileSync(new URL('./every-construct.md', import.meta.url), 'utf8');
const EXTRA_LINES = [
  '\t- a',
  '   > a',
  '    # not a heading',
  '\t```',
  ' ~~~ x',
  '  ::: tip',
  '   :::: card-grid',
  ' $$',
  '%%% note',
  '---',
  '  ***',
  ' 1) a',
  '10. a',
  '  + a',
  ' <div>',
  ' [a]: /u',
  ' [^1]: x',
  '  !video[a](https://x.test/v.mp4)',
  '> [!NOTE]',
  'a | b',
  '\u00a0# x',
  '',
  '   ',
];

describe('block opening characters', () => {
  const { registry } = new MarkdownTransformer({ tables: DEFAULT_TABLES });
  // The conformance examples add the odd lines real documents hold.
  const { tests } = createRequire(import.meta.url)('commonmark-spec') as { tests: { markdown: string }[] };
  const examples = tests.flatMap((test) => test.markdown.split('\n'));
  const lines = [...SAMPLE.split('\n'), ...EXTRA_LINES, ...examples];

  it('no parser opens at a line whose first character it does not declare', () => {
    const { blockParser } = new MarkdownTransformer({ tables: DEFAULT_TABLES }).createParseSet();
    const wrong: string[] = [];
    for (const parser of registry.getBlockParsers()) {
      const chars = parser.openingChars();
      if (chars === undefined) continue;
      lines.forEach((line, index) => {
        const first = line.replace(/^[ \t]+/, '')[0];
        if (first !== undefined && chars.includes(first)) return;
        if (parser.canOpenAt(lines, index, blockParser.ctx))
          wrong.push(`${parser.type}: ${JSON.stringify(line)}`);
      });
    }
    expect(wrong).toEqual([]);
  });
});
