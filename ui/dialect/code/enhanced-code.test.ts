import hljs from 'highlight.js/lib/common';
import { describe, expect, it } from 'vitest';
import type { AstNode } from '../../markdown/ast';
import type { ParserOptions } from '../../markdown/parser';
import { MarkdownTransformer } from '../../markdown/transformer';
import { base64UrlDecode } from '../common/base64url';
import { EnhancedCodeParser } from './enhanced-code';
import { splitHighlightedLines } from './highlighted-lines';
import { DEFAULT_TABLES } from '../tables';

// The highlighter the preview hands over: highlight.js itself behind (code, language).
const highlightJs = (code: string, lang: string): string => {
  if (lang !== '' && hljs.getLanguage(lang))
    return hljs.highlight(code, { language: lang, ignoreIllegals: true }).value;
  return code === '' ? '' : hljs.highlightAuto(code).value;
};

const make = (code: ParserOptions = {}, sourceLineMap = false): MarkdownTransformer =>
  new MarkdownTransformer({
    tables: DEFAULT_TABLES,
    syntaxOptions: { code: { enhanced: true, mermaidApiHost: false, echartsApiHost: false, ...code } },
    renderOptions: { sourceLineMap },
  });
const render = (md: string, code: ParserOptions = {}): string => {
  const t = make(code);
  return t.render(t.parse(md));
};
const codeNode = (md: string): AstNode => make().parse(md).children![0];
const fence = (info: string, lines: string[]): string => ['```' + info, ...lines, '```'].join('\n');
const numbered = (n: number): string[] => Array.from({ length: n }, (_, i) => `line ${i + 1}`);
const lineSpans = (html: string): string[] =>
  [...html.matchAll(/<span class="(dreva-code-block__line[^"]*)">/g)].map((m) => m[1]);

const HEADER_END =
  '</div><button type="button" class="dreva-copy-code-button" aria-label="复制代码" data-copied="已复制"></button></div>';
const EXPAND =
  '<button type="button" class="dreva-code-block__expand" aria-expanded="false"><span class="dreva-code-block__expand-label">展开代码</span><span class="dreva-code-block__expand-icon" aria-hidden="true"></span></button>';

describe('info strings', () => {
  it.each([
    ['ts{1,3-5}', { lang: 'ts', highlightLines: [1, 3, 4, 5] }],
    ['sql title=query.sql {2}', { lang: 'sql', highlightLines: [2], title: 'query.sql' }],
    ['js:collapsed-lines=20', { lang: 'js', collapsedLines: true, collapsedMaxLines: 20 }],
    ['go {7-5} :collapsed-lines', { lang: 'go', highlightLines: [5, 6, 7], collapsedLines: true }],
    ['mermaid max-width=480', { lang: 'mermaid', maxWidth: '480px' }],
    ['MerMaid max-width="50%"', { lang: 'mermaid', maxWidth: '50%' }],
    ['js:collapsed-lines=0', { lang: 'js', collapsedLines: true }],
    ['{1,3}', { lang: '{1,3}' }],
    ['Rust', { lang: 'Rust' }],
  ])('%s', (info, props) => {
    const { id: _id, ...read } = codeNode(fence(info, ['x'])).props!;
    expect(read).toEqual(props);
  });

  // A range is expanded only up to a cap far above any real block; single numbers stay as given.
  it('bounds the expansion of a huge line range', () => {
    const node = codeNode(fence('ts{1-1000000000,2000000000}', ['x']));
    const lines = node.props!.highlightLines as number[];
    expect(lines.length).toBeLessThan(20_001);
    expect(lines.slice(0, 3)).toEqual([1, 2, 3]);
    expect(lines[lines.length - 1]).toBe(2000000000);
  });
});

describe('enhanced code blocks', () => {
  it('writes the whole block markup', () => {
    expect(render(fence('ts{2}', ['a', '<b>', 'c']))).toBe(
      '<div class="dreva-code-block" data-lang="ts">' +
        '<div class="dreva-code-block__panel language-ts" data-ext="ts" data-dreva-highlight-lines="2">' +
        '<div class="dreva-code-block__header"><div class="dreva-code-block__meta"><span class="dreva-code-block__lang">ts</span>' +
        HEADER_END +
        '<div class="dreva-code-block__body"><pre class="dreva-code-block__pre"><code class="language-ts" data-dreva-code>' +
        '<span class="dreva-code-block__line">a</span>' +
        '<span class="dreva-code-block__line dreva-code-block__line--highlight">&lt;b&gt;</span>' +
        '<span class="dreva-code-block__line">c</span>' +
        '</code></pre></div></div></div>\n',
    );
  });

  it('folds after the default ten lines', () => {
    const html = render(fence('js :collapsed-lines', numbered(12)));
    expect(html).toContain(
      '<div class="dreva-code-block__panel language-js dreva-code-block__panel--collapsible dreva-code-block__panel--collapsed" data-ext="js" data-dreva-collapsed="1" data-dreva-collapsed-visible="10" data-dreva-collapsed-max="10">',
    );
    const spans = lineSpans(html);
    expect(spans.filter((cls) => cls.endsWith('--folded'))).toHaveLength(2);
    expect(spans[9]).toBe('dreva-code-block__line');
    expect(html.endsWith(`</code></pre></div>${EXPAND}</div></div>\n`)).toBe(true);

    const ten = render(fence('js :collapsed-lines', numbered(10)));
    expect(ten).not.toContain('collapsible');
    expect(ten).not.toContain('dreva-code-block__expand');
  });

  it('folds at a fold marker, ignoring the count', () => {
    const lines = ['a', 'b', 'c', '...', 'e', 'f'];
    const html = render(fence('js:collapsed-lines=3', lines));
    expect(html).toContain(
      'data-dreva-collapsed-visible="3" data-dreva-collapsed-max="3" data-dreva-collapsed-marker="4">',
    );
    expect(lineSpans(html).map((cls) => cls.endsWith('--folded'))).toEqual([
      false,
      false,
      false,
      true,
      true,
      true,
    ]);
    // Without a highlighter the marker line is blanked.
    expect(html).toContain('<span class="dreva-code-block__line dreva-code-block__line--folded"></span>');

    const last = render(fence('js:collapsed-lines=3', ['a', 'b', '...']));
    expect(last).not.toContain('--folded');
    expect(last).not.toContain('collapsible');
  });

  it('blanks a fold-marker line without a highlighter even when nothing folds', () => {
    const html = render(fence('txt', ['a', '... more', 'b']));
    expect(html).toContain('<span class="dreva-code-block__line"></span>');
    expect(html).not.toContain('more');
    expect(render(fence('js', ['a', '... more']), { highlightJs })).toContain('more');
  });

  it('escapes the title in the title span and the root attribute', () => {
    const html = render(fence('js title="a &quot;b&quot; <c>"', ['x']));
    expect(html).toContain(
      '<div class="dreva-code-block" data-title="a &quot;b&quot; &lt;c&gt;" data-lang="js">',
    );
    expect(html).toContain('<span class="dreva-code-block__title">a &quot;b&quot; &lt;c&gt;</span>');
  });

  it('keeps the base language when the info string has no reading of its own', () => {
    const html = render(fence('{1,3}', ['x']));
    expect(html).toContain('<span class="dreva-code-block__lang">{1,3}</span>');
    expect(html).not.toContain('data-dreva-highlight-lines');
  });

  it.each([
    [{ wrap: true }, '<div class="dreva-code-block dreva-code-wrap" '],
    [{ lineNumbers: false }, '<div class="dreva-code-block dreva-code-no-line-numbers" '],
    [{ lineNumbers: true }, '<div class="dreva-code-block" '],
    [{}, '<div class="dreva-code-block" '],
  ])('root classes for %j', (options, start) => {
    expect(render(fence('js', ['x']), options).startsWith(start)).toBe(true);
  });

  it('colours with the highlighter and keeps every line balanced', () => {
    const html = render(fence('js', ['/* a', 'b */ x = 1']), { highlightJs });
    expect(html).toContain(
      '<code class="language-js hljs dreva-code-block__highlighted" data-dreva-highlighted="1" data-dreva-code>',
    );
    expect(html).toContain(
      '<span class="dreva-code-block__line"><span class="hljs-comment">/* a</span></span>' +
        '<span class="dreva-code-block__line"><span class="hljs-comment">b */</span> x = <span class="hljs-number">1</span></span>',
    );
  });
});

describe('highlighted line splitting', () => {
  it.each([
    ['const s = `a\nb`;', 'javascript'],
    ['<div>\n  <!-- a\n  b -->\n</div>', 'xml'],
    ['"""doc\nstring"""\nx = 1', 'python'],
  ])('%j gives one balanced line per line feed', (code, language) => {
    const html = hljs.highlight(code, { language, ignoreIllegals: true }).value;
    expect(html.split('\n').length).toBeGreaterThan(1);
    const lines = splitHighlightedLines(html);
    expect(lines).toHaveLength(code.split('\n').length);
    for (const line of lines) {
      const opened = (line.match(/<span\b/g) ?? []).length;
      expect((line.match(/<\/span>/g) ?? []).length).toBe(opened);
    }
    // Markup stripped, the lines give back the code.
    const text = lines.map((line) => line.replace(/<[^>]+>/g, '')).join('\n');
    expect(
      text
        .replace(/&lt;/g, '<')
        .replace(/&gt;/g, '>')
        .replace(/&quot;/g, '"')
        .replace(/&amp;/g, '&'),
    ).toBe(code);
  });
});

describe('plain code and diagram hand-off', () => {
  it.each([
    [
      'enhanced off',
      fence('ts{2}', ['a']),
      { enhanced: false },
      '<pre><code class="language-ts">a\n</code></pre>\n',
    ],
    [
      'enable alias',
      fence('ts', ['a']),
      { enhanced: undefined, enable: true },
      '<div class="dreva-code-block"',
    ],
    [
      'enhanced absent',
      fence('ts', ['a']),
      { enhanced: undefined },
      '<pre><code class="language-ts">a\n</code></pre>\n',
    ],
    ['no language', fence('', ['a < b']), {}, '<pre><code>a &lt; b\n</code></pre>\n'],
    ['empty block', fence('', []), { highlightJs }, '<pre><code></code></pre>\n'],
    ['wrap', fence('', ['a']), { wrap: true }, '<pre class="dreva-code-wrap"><code>a\n</code></pre>\n'],
    // Diagram languages are stored lower-cased, so plain rendering shows that form.
    [
      'mermaid off',
      fence('MERMAID', ['a']),
      { enhanced: false },
      '<pre><code class="language-mermaid">a\n</code></pre>\n',
    ],
  ])('%s', (_name, md, options, html) => {
    const out = render(md, options);
    if (html.endsWith('\n')) expect(out).toBe(html);
    else expect(out.startsWith(html)).toBe(true);
  });

  it('colours a block without language by detection', () => {
    expect(render(fence('', ['const x = 1;']), { highlightJs })).toMatch(
      /^<pre><code class="hljs">.*<span class="hljs-/,
    );
  });

  it.each([
    ['MERMAID', 'figure data-type="mermaid"', 'data-mermaid'],
    ['graph', 'figure data-type="mermaid"', 'data-mermaid'],
    ['echarts', 'div data-type="echarts"', 'data-echarts'],
  ])("%s renders the placeholder with this parser's options", (lang, root, attr) => {
    const t = make({}, true);
    const tree = t.parse(`${fence(`${lang} max-width=320`, ['  graph TD  '])}`);
    const html = t.render(tree);
    expect(html.startsWith(`<${root} class="dreva-`)).toBe(true);
    expect(html).toContain(` data-hash="${tree.children![0].props!.id}" style="max-width:320px">`);
    expect(html).not.toContain(' src=');
    const data = new RegExp(`${attr}="([^"]*)"`).exec(html)![1];
    expect(base64UrlDecode(data)).toBe('graph TD');
  });

  it('is the only code parser of a registry, at its own priority', () => {
    const t = make();
    const codeEntries = t.registry.getBlockEntries().filter((entry) => entry.parser.type === 'code');
    expect(codeEntries).toHaveLength(1);
    expect(codeEntries[0].priority).toBe(420);
    expect(codeEntries[0].parser).toBeInstanceOf(EnhancedCodeParser);
  });

  it('gives its delegates its options and forgets them with its own', () => {
    const t = make({}, true);
    const parser = t.registry.getBlockParser('code') as EnhancedCodeParser;
    expect(parser.getDiagramParser().cfg()).toMatchObject({
      enhanced: true,
      sourceLineMap: true,
      mermaidApiHost: false,
    });
    t.registry.clearParserOptions();
    expect(parser.getDiagramParser().cfg()).toEqual({});
    const tree = t.parse(fence('ts', ['a']));
    expect(t.render(tree)).toBe('<pre><code class="language-ts">a\n</code></pre>\n');
  });
});
