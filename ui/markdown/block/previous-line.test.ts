import { describe, expect, it } from 'vitest';
import { CORE_TABLES, MarkdownTransformer } from '../index';

// A slice re-parsed on its own must read its first line as the whole document does.
describe('first-line rules at the start of an incremental slice', () => {
  it.each([
    ['a custom element under a heading', '# h\n<my-el>\n\nend', 'paragraph'],
    ['an ordered item 2 under a heading', '# h\n2. a\n\nend', 'paragraph'],
    ['a definition under a heading', '# h\n[a]: /u\n\nend', 'linkReferenceDef'],
    ['indented code under a heading', '# h\n    code\n\nend', 'indented-code'],
  ])('%s', (_, markdown, type) => {
    const transformer = new MarkdownTransformer({ tables: CORE_TABLES });
    const root = transformer.parse(markdown);
    const [heading, block, blank] = root.children ?? [];
    expect(block.type).toBe(type);
    const lines = markdown.split('\n');
    const result = transformer.parseIncremental(root, [lines[1]], {
      prevHash: String(heading.props?.id),
      nextHash: String(blank.props?.id),
      previousLine: lines[0],
    });
    expect(result.nodes.map((node) => node.type)).toEqual([type]);
  });
});
