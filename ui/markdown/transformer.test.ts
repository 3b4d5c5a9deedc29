import { describe, expect, it } from 'vitest';
import { createNode, type AstNode } from './ast';
import { InlineParser, type RenderAccumulator, type RenderContext } from './parser';
import { PARSER_TYPE_REQUIRED } from './registry';
import { MarkdownTransformer } from './transformer';

describe('MarkdownTransformer', () => {
  const transformer = new MarkdownTransformer();

  it('parses the empty text into one invisible blank line and renders nothing', () => {
    const root = transformer.parse('');
    expect(root.length).toBe(1);
    expect(root.children!.map((n) => n.type)).toEqual(['blank_line']);
    expect(transformer.render(root)).toBe('');
  });

  it('joins visible blocks with one line feed and ends with one', () => {
    expect(transformer.render(transformer.parse('a'))).toBe('<p>a</p>\n');
    expect(transformer.render(transformer.parse('a\n\nb'))).toBe('<p>a</p>\n<p>b</p>\n');
  });

  it('writes data-hash on top-level blocks only with sourceLineMap, overriding a syntax option', () => {
    const mapped = new MarkdownTransformer({
      renderOptions: { sourceLineMap: true },
      syntaxOptions: { paragraph: { sourceLineMap: false } },
    });
    const root = mapped.parse('a\n\n> b');
    const [p, , quote] = root.children!;
    expect(mapped.render(root)).toBe(
      `<p data-hash="${p.props!.id}">a</p>\n<blockquote data-hash="${quote.props!.id}">\n` +
        `<p data-hash="${quote.children![0].props!.id}">b</p>\n</blockquote>\n`,
    );
    expect(transformer.render(transformer.parse('a'))).not.toContain('data-hash');
  });

  it('renders nothing for a root without a store', () => {
    const root = transformer.parse('a');
    const node = root.children![0];
    expect(transformer.renderBlock(node, root)).toBe('<p>a</p>');
    expect(transformer.renderBlock(node, createNode('root', 1, undefined, [node]))).toBe('');
    expect(transformer.render(createNode('root', 1, undefined, [node]))).toBe('');
  });

  it('fixes isDark when a context is created', () => {
    const dark = new MarkdownTransformer({ isDark: true });
    const ctx = dark.createRenderContext(dark.parse('a').props!.store as never);
    dark.isDark = false;
    expect(ctx.isDark).toBe(true);
    expect(dark.createRenderContext(ctx.store).isDark).toBe(false);
  });

  it('hands each inline renderer the previous sibling output, also when it is empty', () => {
    const seen: string[] = [];
    class Probe extends InlineParser {
      override render(node: AstNode, _ctx: RenderContext, acc: RenderAccumulator): string {
        seen.push(acc.html);
        if (node.value === 'rewrite') acc.html = '[' + acc.html + ']';
        return node.value === 'silent' ? '' : node.value!;
      }
    }
    const custom = new MarkdownTransformer({ inlineParsers: { 1: new Probe('probe') } });
    const ctx = custom.createRenderContext(custom.parse('').props!.store as never);
    const nodes = ['one', 'silent', 'rewrite'].map((v) => createNode('probe', 1, v));
    expect(ctx.renderInline(nodes)).toBe('one[]rewrite');
    expect(seen).toEqual(['', 'one', '']);
    expect(ctx.renderInline(undefined)).toBe('');
    expect(ctx.renderBlock([createNode('unknown', 1)])).toBe('');
  });

  it("scopes raw HTML's style sheets to its renderer's box, in a block and inside a paragraph", () => {
    const scoped = new MarkdownTransformer({ documentScope: 'ai-answer' });
    const root = '@scope (.dreva-document--ai-answer:not(.dreva-document *))';
    expect(scoped.render(scoped.parse('<style>p{}</style>'))).toBe(`<style>${root} {\np{}\n}</style>\n`);
    expect(scoped.render(scoped.parse('a <style>p{}</style>'))).toContain(`<style>${root} {`);
    expect(transformer.render(transformer.parse('<style>p{}</style>'))).toContain(
      '@scope (.dreva-document:not(.dreva-document *))',
    );
  });

  it.each(['', 'Preview', 'a b', 'x) {} body {', '-x'])('refuses the scope name %j', (name) => {
    expect(() => new MarkdownTransformer({ documentScope: name })).toThrow('invalid document scope name');
  });

  it('raises the registry error for an option parser without a type', () => {
    expect(() => new MarkdownTransformer({ inlineParsers: { 1: new InlineParser('') } })).toThrow(
      PARSER_TYPE_REQUIRED,
    );
  });
});

describe('a parse in steps', () => {
  const transformer = new MarkdownTransformer();
  const lines = (count: number, line: (i: number) => string) =>
    Array.from({ length: count }, (_, i) => line(i)).join('\n');
  // Far past one step of inline content, with constructs that run across where steps end.
  const CASES: [string, string][] = [
    [
      'reference links defined after the paragraph',
      `${lines(3000, (i) => `See [l][r${i}] and [r${i}].`)}\n\n${lines(3000, (i) => `[r${i}]: /u${i}`)}`,
    ],
    ['emphasis over the whole paragraph', `*${lines(3000, (i) => `word ${i} [x](/y)`)}*\n\nafter`],
    [
      'a code span and a link text over many lines',
      `a \`${lines(3000, String)}\` b [${lines(3000, String)}](/z)`,
    ],
    [
      'a long paragraph inside a quote, then one at the top',
      `> ${lines(3000, (i) => `q${i} *e*`)}\n\n${lines(3000, (i) => `p${i} **s**`)}`,
    ],
  ];
  // Each parse gives its blocks ids of its own.
  const html = (root: AstNode) => transformer.render(root).replace(/ data-hash="[^"]*"/g, '');

  it.each(CASES)('gives the HTML of one parse: %s', (_, text) => {
    const steps = transformer.parseSteps(text, 8);
    let step = steps.next();
    while (!step.done) step = steps.next();
    expect(html(step.value)).toBe(html(transformer.parse(text)));
  });

  it('parses a long paragraph over several steps', () => {
    const steps = transformer.parseSteps(
      lines(5000, (i) => `See [l][r${i}].`),
      8,
    );
    let count = 0;
    while (!steps.next().done) count++;
    expect(count).toBeGreaterThan(1);
  });
});
