import hljs from 'highlight.js/lib/common';
import { parseFragment } from 'parse5';
import { describe, expect, it } from 'vitest';
import { isInvisible, type AstNode } from '../../markdown/ast';
import { MarkdownTransformer } from '../../markdown/transformer';
import { DEFAULT_TABLES } from '../tables';

const SAMPLE = [
  '---',
  'title: Sample <doc>',
  'tags: [a, b]',
  'self: &s {x: *s}',
  '---',
  '# [[title]]',
  '',
  '> [!TIP] Try **this**',
  '> body[^n]',
  '',
  '> [!NOTE]',
  '',
  '> [!WARNING]',
  '> - [ ] inside an alert',
  '>',
  '> [^q]: a note in an alert',
  '',
  '- [ ] todo',
  '- [x] done',
  '  - [/] nested',
  '- plain',
  '- [ ] # Task heading',
  '',
  '1. [ ] ordered stays plain',
  '',
  '- [>] loose',
  '',
  '- [<] second[^q]',
  '',
  '* [!] a',
  '  [^l]: note in a list',
  '',
  '```ts{1} title="a.ts" :collapsed-lines=1',
  'const a = 1;',
  'const b = 2;',
  '```',
  '',
  '```mermaid max-width=300',
  'graph TD',
  '```',
  '',
  '```echarts',
  '{}',
  '```',
  '',
  '```',
  'plain',
  '```',
  '',
  'Text with [^n], [^m], [^l] and [[tags]] and [[self]] and [[constructor]].',
  '',
  '[^n]: Note **n**',
  '[^m]: - list note',
].join('\n');

const highlightJs = (code: string, lang: string): string =>
  lang !== '' && hljs.getLanguage(lang)
    ? hljs.highlight(code, { language: lang, ignoreIllegals: true }).value
    : code === ''
      ? ''
      : hljs.highlightAuto(code).value;

describe('a document of alerts, task lists, front matter, footnotes and code', () => {
  it.each([
    ['with a highlighter', { highlightJs }],
    ['without a highlighter', {}],
    ['with plain code', { enhanced: false }],
  ])('renders every visible block to one root element (%s)', (_name, code) => {
    const t = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      syntaxOptions: {
        code: { enhanced: true, mermaidApiHost: false, echartsApiHost: false, ...code },
        atx_heading: { slug: true },
      },
      renderOptions: { sourceLineMap: true },
    });
    const root = t.parse(SAMPLE);
    const visible = root.children!.filter((node) => !isInvisible(node));
    expect(visible.map((node) => node.type)).toEqual([
      'atx_heading',
      'alert',
      'alert',
      'alert',
      'list',
      'list',
      'list',
      'list',
      'code',
      'code',
      'code',
      'code',
      'paragraph',
      'footnotes',
    ]);
    for (const node of visible) {
      const html = t.renderBlock(node, root);
      const nodes = parseFragment(html).childNodes;
      expect(nodes, html).toHaveLength(1);
      const element = nodes[0];
      expect('tagName' in element, html).toBe(true);
      const hash =
        'attrs' in element ? element.attrs.find((attr) => attr.name === 'data-hash')?.value : undefined;
      expect(hash).toBe(node.props?.synthesized ? undefined : node.props?.id);
    }
    const html = t.render(root);
    // Slugs come from the raw heading text, before variables resolve.
    expect(html).toContain('<h1 id="title"');
    expect(html).toContain('>Sample &lt;doc&gt;</h1>');
    expect(html).toContain('a, b and {} and [[constructor]].');
    expect((html.match(/<li id="footnote-\d"/g) ?? []).length).toBe(4);
  });
});

describe('the same document parsed a top-level block a step', () => {
  it('gives the tree and the HTML that one parse gives', () => {
    const t = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      syntaxOptions: { code: { highlightJs }, atx_heading: { slug: true } },
      renderOptions: { sourceLineMap: true },
    });
    const steps = t.parseSteps(SAMPLE, 1);
    let count = 0;
    let step = steps.next();
    for (; !step.done; step = steps.next()) count++;
    expect(count).toBeGreaterThan(10);
    // Each parse gives its blocks ids of its own.
    const html = (root: AstNode) => t.render(root).replace(/ data-hash="[^"]*"/g, '');
    expect(html(step.value)).toBe(html(t.parse(SAMPLE)));
  });

  it('gives the HTML of one parse for a paragraph parsed over several steps', () => {
    const t = new MarkdownTransformer({ tables: DEFAULT_TABLES });
    const lines = (count: number, line: (i: number) => string) =>
      Array.from({ length: count }, (_, i) => line(i)).join('\n');
    // Notes are numbered in the order their references are parsed.
    const text =
      `${lines(3000, (i) => `See [^n${3000 - i}] and [b]{.c} ==m${i}==.`)}\n\n` +
      lines(3000, (i) => `[^n${i}]: note ${i}`);
    const steps = t.parseSteps(text, 8);
    let step = steps.next();
    while (!step.done) step = steps.next();
    const html = (root: AstNode) => t.render(root).replace(/ data-hash="[^"]*"/g, '');
    expect(html(step.value)).toBe(html(t.parse(text)));
  });
});
