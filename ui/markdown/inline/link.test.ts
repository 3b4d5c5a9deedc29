import { describe, expect, it } from 'vitest';
import { CORE_TABLES, MarkdownTransformer, type ParserStore } from '../index';

function render(markdown: string): string {
  const transformer = new MarkdownTransformer({ tables: CORE_TABLES });
  return transformer.render(transformer.parse(markdown));
}

describe('links', () => {
  it.each([
    ['inline with title', '[a](/url "title")', '<p><a href="/url" title="title">a</a></p>\n'],
    ['angle destination with blanks', '[a](<my url>)', '<p><a href="my%20url">a</a></p>\n'],
    ['unsafe destination keeps the text', '[a *b*](javascript:alert(1))', '<p>a <em>b</em></p>\n'],
    ['broken angle destination', '[a](<b\nc>)', '<p>[a](&lt;b\nc&gt;)</p>\n'],
    ['no nesting', '[a [b](/b) c](/a)', '<p>[a <a href="/b">b</a> c](/a)</p>\n'],
    ['code span hides a bracket', '[a `]` b](/u)', '<p><a href="/u">a <code>]</code> b</a></p>\n'],
    [
      '"<" and a later ">" hide the brackets between',
      '[a <b] c>](/u)',
      '<p><a href="/u">a &lt;b] c&gt;</a></p>\n',
    ],
    ['escaped "!" before a link', '\\![a](/u)', '<p>!<a href="/u">a</a></p>\n'],
    ['emphasis closing inside the brackets', '*[a*](/u)', '<p>*<a href="/u">a*</a></p>\n'],
  ])('%s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });

  it('gives one link per linked image on a badge line', () => {
    expect(render('[![a](i1)](l1) [![b](i2)](l2)')).toBe(
      '<p><a href="l1"><img src="i1" alt="a" /></a> <a href="l2"><img src="i2" alt="b" /></a></p>\n',
    );
  });

  it('does not throw on a lone surrogate in a destination', () => {
    expect(render('[a](x\ud800y)')).toBe('<p><a href="x%EF%BF%BDy">a</a></p>\n');
  });
});

describe('reference links', () => {
  it.each([
    ['defined after the paragraph', '[a][b]\n\n[b]: /u "t"', '<p><a href="/u" title="t">a</a></p>\n'],
    ['undefined shows its source', '[*a*][b]', '<p>[*a*][b]</p>\n'],
    ['collapsed', '[B][]\n\n[b]: /u', '<p><a href="/u">B</a></p>\n'],
    ['only the third group defined', '[a][b][c]\n\n[c]: /c', '<p>[a]<a href="/c">b</a></p>\n'],
    ['shortcut defined', '[*a*]\n\n[*a*]: /u', '<p><a href="/u"><em>a</em></a></p>\n'],
    ['shortcut undefined keeps formatting', '[*a*]', '<p>[<em>a</em>]</p>\n'],
    [
      'first definition wins, case-insensitively',
      '[a]\n\n[A]: /one\n[a]: /two',
      '<p><a href="/one">a</a></p>\n',
    ],
  ])('%s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });
});

describe('images', () => {
  it.each([
    ['blank before the destination', '![a] (/i.png)', '<p><img src="/i.png" alt="a" /></p>\n'],
    ['shortcut keeps the blank after it', '![a] b\n\n[a]: /i', '<p><img src="/i" alt="a" /> b</p>\n'],
    ['undefined full reference is literal', '![a][nope]', '<p>![a][nope]</p>\n'],
    ['alt of emphasis and code', '![*a* `c`](/i)', '<p><img src="/i" alt="a " /></p>\n'],
    ['unsafe source keeps the alt text', '![a&lt;b](javascript:x)', '<p>a&lt;b</p>\n'],
  ])('%s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });
});

describe('deeply nested link texts', () => {
  // Each of these used to parse the inner texts once per way of reaching them: 2^n work.
  const y = '<a href="/y">y</a>';
  it.each([
    [
      'inline links in link texts',
      (n: number) => '[a '.repeat(n) + '](/u)'.repeat(n),
      (n: number) => '<p>' + '[a '.repeat(n - 1) + '<a href="/u">a </a>' + '](/u)'.repeat(n - 1) + '</p>\n',
    ],
    [
      'reference links in bracket groups',
      (n: number) => '[a ['.repeat(n) + 'x' + '][y]]'.repeat(n) + '\n\n[y]: /y',
      (n: number) =>
        '<p>' + '[a ['.repeat(n).slice(0, -1) + '<a href="/y">x</a>' + (']]' + y).repeat(n - 1) + ']</p>\n',
    ],
  ])('%s keep only the innermost link', (_, markdown, html) => {
    for (const n of [3, 25, 3000]) expect(render(markdown(n))).toBe(html(n));
  });

  it('leaves a link text nesting brackets past the limit as text', () => {
    const nested = (depth: number): string => '['.repeat(depth) + 'a' + ']'.repeat(depth);
    expect(render(`[${nested(32)}](/u)`)).toBe(`<p><a href="/u">${nested(32)}</a></p>\n`);
    expect(render(`[${nested(33)}](/u)`)).toBe(`<p>[${nested(33)}](/u)</p>\n`);
  });

  it.each([
    // Closers before the link count the depth below zero; the limit is relative to the link.
    ['after unmatched closers', ']'.repeat(40) + ' ', 32, ''],
    ['after unmatched closers, past the limit', ']'.repeat(40) + ' ', 33, ''],
    ['before deeper brackets outside it', '', 32, ' ' + '['.repeat(40)],
    ['after an escaped opener', '\\[ ', 33, ''],
  ])('measures the nesting of a link text %s', (_, before, depth, after) => {
    const inner = '['.repeat(depth) + 'a' + ']'.repeat(depth);
    const shown = before.replace('\\', '');
    const link = depth <= 32 ? `<a href="/u">${inner}</a>` : `[${inner}](/u)`;
    expect(render(`${before}[${inner}](/u)${after}`)).toBe(`<p>${shown}${link}${after}</p>\n`);
  });
});

describe('how a reference stands among its siblings', () => {
  // What a paragraph keeps of its children on a key rests on this: 'element' is one element of
  // the reference's HTML, 'text' is text alone; null leaves it to be rendered again.
  const defs = '\n\n[d]: /u\n[bad]: javascript:x\n';
  it.each([
    ['a defined reference', '[a][d]', 'element'],
    ['a collapsed one', '[d][]', 'element'],
    ['an undefined label', '[a][nope]', 'text'],
    ['an unsafe destination', '[a][bad]', null],
    ['marked-up link text', '[*a*][d]', null],
    ['a defined pair after an undefined one', '[a][nope][d]', null],
    ['a defined shortcut after the pair', '[a][d][d]', null],
  ])('%s (%j)', (_, source, shape) => {
    const transformer = new MarkdownTransformer({ tables: CORE_TABLES });
    const root = transformer.parse(source + defs);
    const store = root.props?.store as ParserStore;
    const link = root.children![0].children!.find((n) => n.type === 'link')!;
    const parser = transformer.registry.getInlineParser('link')!;
    expect(parser.shape(link, store)).toBe(shape);
    // Without the store the shape is not known: the definitions may have changed since.
    expect(parser.shape(link)).toBeNull();
    const html = transformer.createRenderContext(store).renderInline([link]);
    if (shape === 'element') expect(html).toMatch(/^<a [^<]*>[^<]*<\/a>$/);
    if (shape === 'text') expect(html).not.toContain('<');
  });
});
