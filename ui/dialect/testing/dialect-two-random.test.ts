import { parseFragment } from 'parse5';
import { describe, expect, it } from 'vitest';
import { isInvisible } from '../../markdown/ast';
import { splitLines } from '../../markdown/split-lines';
import { MarkdownTransformer } from '../../markdown/transformer';
import { seededRandom } from '../../markdown/testing/random';
import { DEFAULT_TABLES } from '../tables';

// Lines that open, continue or break the constructs of alerts, task lists, front matter,
// footnotes and code, mixed at random.
const POOL = [
  '---',
  'title: x',
  'a: &a [*a]',
  '> [!NOTE]',
  '> [!tip] t[^a]',
  '> text [[title]]',
  '>',
  '- [ ] todo',
  '- [x] done[^b]',
  '  - [/] nested',
  '  * [!] other',
  '- [ ] ',
  '* [-] star',
  '1. [ ] ordered',
  '[^a]: note a',
  '[^b]:',
  '  [^a]: indented',
  'text[^a][^b] [[a]] [[a.0]]',
  '```ts{1-3} title="t" :collapsed-lines=1',
  '```mermaid',
  '```',
  '...',
  '# heading',
  '',
  '',
];

describe('random documents of these constructs', () => {
  it('parse and render without failing, every visible block in one root element', () => {
    const t = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      syntaxOptions: { code: { enhanced: true, mermaidApiHost: false, echartsApiHost: false } },
      renderOptions: { sourceLineMap: true },
    });
    const next = seededRandom(7);
    for (let round = 0; round < 300; round++) {
      const lines = Array.from(
        { length: 1 + Math.floor(next() * 14) },
        () => POOL[Math.floor(next() * POOL.length)],
      );
      const md = lines.join('\n');
      const root = t.parse(md);
      const sum = (root.children ?? []).reduce((total, node) => total + Math.max(node.length, 0), 0);
      expect(sum, md).toBe(splitLines(md).length);
      for (const node of root.children ?? []) {
        if (isInvisible(node)) continue;
        const html = t.renderBlock(node, root);
        if (html === '') continue;
        expect(parseFragment(html).childNodes, `${md}\n=> ${html}`).toHaveLength(1);
      }
    }
  });
});
