import { describe, expect, it } from 'vitest';
import { CORE_TABLES, MarkdownTransformer } from '../index';

const transformer = (): MarkdownTransformer => new MarkdownTransformer({ tables: CORE_TABLES });

function render(markdown: string): string {
  const t = transformer();
  return t.render(t.parse(markdown));
}

describe('link reference definitions', () => {
  it.each([
    ['title on the next line', '[a]: /u\n  "t"\n\n[a]', '<p><a href="/u" title="t">a</a></p>\n'],
    [
      'unclosed title leaves a paragraph',
      '[a]: /u\n"t\n\n[a]',
      '<p>&quot;t</p>\n<p><a href="/u">a</a></p>\n',
    ],
    ['directly under a heading', '# h\n[a]: /u\n\n[a]', '<h1>h</h1>\n<p><a href="/u">a</a></p>\n'],
    ['directly under a paragraph line is text', 'p\n[a]: /u', '<p>p\n[a]: /u</p>\n'],
    ['blank label is no definition', '[ ]: /u', '<p>[ ]: /u</p>\n'],
    ['label over two lines', '[a\nb]: /u\n\n[a b]', '<p><a href="/u">a b</a></p>\n'],
    ['label closed right after a line ending in a backslash', '[a\\\n]: /u\n[a\\', '<p>[a\\</p>\n'],
    ['label closed without a colon, colon on the next line', '[a]\n: /u', '<p>[a]\n: /u</p>\n'],
    ['open bracket inside a label over lines', '[a\nb [c]: /u', '<p>[a\nb [c]: /u</p>\n'],
    ['definition under a definition', '[a]: /a\n[b]: /b\n\n[b]', '<p><a href="/b">b</a></p>\n'],
    [
      'title closed lines after it opened',
      '[a]: /u "t\nb\nc"\n\n[a]',
      '<p><a href="/u" title="t\nb\nc">a</a></p>\n',
    ],
    ['title that never closes', '[a]: /u "t\nb\nc\n\n[a]', '<p>[a]: /u &quot;t\nb\nc</p>\n<p>[a]</p>\n'],
    [
      'title in parentheses closed on a later line',
      "[a]: /u (t\nb 'c\nd)\n\n[a]",
      '<p><a href="/u" title="t\nb \'c\nd">a</a></p>\n',
    ],
  ])('%s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });

  it('stores the definition and renders nothing', () => {
    const root = transformer().parse("[Foo  Bar]: <a b> 't'");
    const store = root.props?.store as { get(key: string): unknown };
    expect(store.get('ref_foo bar')).toEqual({ id: 'foo bar', href: 'a%20b', title: 't' });
    expect(root.children?.[0].props).toMatchObject({ invisible: true, globalEffect: true });
  });

  // Editing a definition nested in a container must re-render the document.
  it.each([
    ['inside a list item', '- a\n\n  [r]: /r\n- b'],
    ['taken out of a list between items', '- a\n\n[r]: /r\n- b'],
    ['inside a block quote', '> [r]: /r'],
    ['inside a nested list', '- a\n  - b\n\n    [r]: /r'],
  ])('marks the top-level block with a global effect %s', (_, markdown) => {
    const root = transformer().parse(markdown);
    expect(root.children?.[0].props?.globalEffect).toBe(true);
  });

  it('leaves other blocks without a global effect', () => {
    const root = transformer().parse('- a\n- [r]\n\n> q');
    expect(root.children?.map((child) => child.type)).toEqual(['list', 'blockquote']);
    expect(root.children?.some((child) => child.props?.globalEffect)).toBe(false);
  });
});
