import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../markdown/transformer';
import { md } from './testing/render';
import { DEFAULT_TABLES } from './tables';

// A definition inside any ":::" or "::::" body must mark the top-level block, so that an edit
// there re-renders the whole document.
describe('definitions nested in fenced bodies', () => {
  it.each([
    ['a box', ['::: tip', '[d]: /x', ':::']],
    ['a column', ['::: cols', '@col', '[d]: /x', ':::']],
    ['a tab', ['::: tabs', '@tab A', '[d]: /x', ':::']],
    ['a step', ['::: steps', '1. A', '[d]: /x', ':::']],
    ['a timeline entry', ['::: timeline', '- [1] A', '[d]: /x', ':::']],
    ['a collapsible panel', ['::: collapse', '@item A', '[d]: /x', ':::']],
    ['a link card', ['::: link-card T', '[d]: /x', ':::']],
    ['a card in a grid', [':::: card-grid', '::: card', '[d]: /x', ':::', '::::']],
    ['a field', ['::: field f', '[d]: /x', ':::']],
  ])('%s', (_name, lines) => {
    const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });
    const root = transformer.parse(md(...lines, '', '[a][d]'));
    const [block] = root.children ?? [];
    expect(block.props?.globalEffect).toBe(true);
    expect(transformer.render(root)).toContain('<a href="/x">a</a>');
  });
});
