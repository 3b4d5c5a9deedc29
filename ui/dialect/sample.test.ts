import { parseFragment } from 'parse5';
import { describe, expect, it } from 'vitest';
import { createNode } from '../markdown/ast';
import { MarkdownTransformer } from '../markdown/transformer';
import { DiagramCodeParser } from './diagram/diagram-code';
import { DEFAULT_TABLES } from './tables';

const V = 'https://e.test/v.mp4';

// Every construct of the emoji, inline-mark, math and media parsers once, each kind of block
// standing alone and inside a paragraph.
const SAMPLE = [
  'Emoji :smile: and :+1:, spoilers !!hidden!! and !!click!!{click}, H~2~O, x^2^,',
  'a comment %%not shown%%, a badge [beta]{.tip} and math $e^{i\\pi}$ with a player',
  `!video[clip](${V}) and !audio[song](${V}).`,
  '',
  '%%only a comment%%',
  '',
  '$$',
  '\\int_0^1 x\\,dx',
  '$$',
  '',
  '$$ E = mc^2 $$',
  '',
  '$$',
  '$$',
  '',
  `!video[Demo](${V} "Clip"){poster=https://e.test/p.png}`,
  `!audio[Song](${V})`,
  `!iframe[Page](${V})`,
  '',
  '# Heading with :tada: and $x$',
].join('\n');

/** The root elements of an HTML fragment, and whether anything else stands beside them. */
function roots(html: string) {
  const nodes = parseFragment(html).childNodes;
  const elements = nodes.filter((n) => 'tagName' in n);
  return { elements, others: nodes.length - elements.length };
}

describe('rendered sample', () => {
  it('gives one root element carrying data-hash for every block that renders', () => {
    const t = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      syntaxOptions: { math_block: { apiHost: 'https://math.test' } },
      renderOptions: { sourceLineMap: true },
    });
    const root = t.parse(SAMPLE);
    let rendered = 0;
    for (const node of root.children ?? []) {
      const html = t.renderBlock(node, root);
      if (html === '') continue;
      rendered++;
      const { elements, others } = roots(html);
      expect({ type: node.type, count: elements.length, others }).toEqual({
        type: node.type,
        count: 1,
        others: 0,
      });
      const hash = elements[0].attrs.find((a) => a.name === 'data-hash')?.value;
      expect(hash).toBe(node.props?.id);
    }
    // two paragraphs (an embed line ends the first), the comment's empty paragraph, two math
    // blocks, three embeds and the heading; the empty math block renders nothing
    expect(rendered).toBe(9);
    expect(root.children?.find((n) => n.type === 'math_block' && n.value === '')).toBeDefined();
  });

  it('gives one root element for diagram and chart placeholders', () => {
    const parser = new DiagramCodeParser();
    parser.setOptions({ sourceLineMap: true, mermaidApiHost: false, echartsApiHost: 'https://c.test' });
    const ctx = { store: undefined as never, isDark: true, renderInline: () => '', renderBlock: () => '' };
    for (const [lang, value] of [
      ['mermaid', 'graph TD\n  A-->B'],
      ['graph', 'x'],
      ['echarts', "{series: [{type: 'bar', data: [1, 2]}]}"],
    ]) {
      const html = parser.render(
        createNode('code', 3, value, undefined, { id: 'h_1', lang, maxWidth: '480px' }),
        ctx,
      );
      const { elements, others } = roots(html);
      expect([elements.length, others]).toEqual([1, 0]);
      expect(elements[0].attrs.find((a) => a.name === 'data-hash')?.value).toBe('h_1');
    }
  });
});
