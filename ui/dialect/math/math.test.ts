import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../../markdown/transformer';
import { DEFAULT_TABLES } from '../tables';

const HOST = 'https://math.test';
const off = new MarkdownTransformer({
  tables: DEFAULT_TABLES,
  syntaxOptions: { math_block: { apiHost: false } },
});
const html = (md: string, t = off) => t.render(t.parse(md));
const latexOf = (out: string) => [...out.matchAll(/data-latex="([^"]*)"/g)].map((m) => m[1]);

describe('math blocks', () => {
  it.each([
    ['lines between $$ lines', '$$\na = 1\n  b = 2\n$$', ['a = 1\n  b = 2']],
    ['one line', '$$ E = mc^2 $$', ['E = mc^2']],
    ['text after the opener and before the closer', '$$ a\nb\nx = 1 $$', ['a\nb\nx = 1']],
    ['blank lines inside', '$$\na\n\nb\n$$', ['a\n\nb']],
    ['escaped markup', '$$\na < b & "c"\n$$', ['a &lt; b &amp; &quot;c&quot;']],
  ])('reads %s', (_, md, latex) => {
    const out = html(md);
    expect(
      out.startsWith(
        '<div class="dreva-math dreva-math-block" data-type="mathBlock"><img class="dreva-math-latex"',
      ),
    ).toBe(true);
    expect(latexOf(out)).toEqual(latex);
    expect(out).toContain('data-inline="false"');
  });

  it('writes the whole placeholder with its data-hash', () => {
    const t = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      syntaxOptions: { math_block: { apiHost: HOST } },
      renderOptions: { sourceLineMap: true },
    });
    const root = t.parse('$$\nx<1\n$$');
    const id = String(root.children?.[0].props?.id);
    expect(t.render(root)).toBe(
      `<div class="dreva-math dreva-math-block" data-type="mathBlock" data-hash="${id}"><img class="dreva-math-latex" data-latex="x&lt;1" data-inline="false" alt="x&lt;1" src="${HOST}/?from=x%3C1" loading="lazy" /></div>\n`,
    );
    expect(root.children?.[0]).toMatchObject({ type: 'math_block', length: 3, value: 'x<1' });
  });

  it.each([
    ['three dollars', '$$$\nx\n$$$', '<p>$$$\nx\n$$$</p>\n'],
    ['an unclosed opener', 'before\n$$\nx', '<p>before</p>\n<p>$$\nx</p>\n'],
    ['an empty block', '$$\n$$', ''],
    ['openers that none closes', '$$ a\n$$ b\nc\n$$ d', '<p>$$ a</p>\n<p>$$ b\nc</p>\n<p>$$ d</p>\n'],
  ])('gives no math for %s', (_, md, out) => {
    expect(html(md)).toBe(out);
  });

  it('asks for white text in dark mode', () => {
    const t = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      isDark: true,
      syntaxOptions: { math_block: { apiHost: HOST } },
    });
    expect(html('$$ x $$', t)).toContain(`src="${HOST}/?from=x&color=white"`);
  });
});

describe('inline math', () => {
  it.each([
    ['$x^2$', ['x^2']],
    ['$5 and $10', ['5 and']],
    ['$\\$5$', ['\\$5']],
    ['$a\nb$', ['a\nb']],
    ['a $$x$$ b', []],
    ['\\$5', []],
    ['a $ b', []],
    ['$ $', []],
    ['`$x$`', []],
  ])('reads %j', (md, latex) => {
    expect(latexOf(html(md))).toEqual(latex);
  });

  it('renders the span placeholder with the math block options', () => {
    const t = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      isDark: true,
      syntaxOptions: { math_block: { apiHost: HOST } },
    });
    expect(html('a $x$ b', t)).toBe(
      `<p>a <span class="dreva-math dreva-math-inline" data-type="mathInline"><img class="dreva-math-latex" data-latex="x" data-inline="true" alt="x" src="${HOST}/?inline=x&color=white" loading="lazy" /></span> b</p>\n`,
    );
    expect(html('$x$')).not.toContain('src=');
  });

  it('does not throw on a lone surrogate', () => {
    const t = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      syntaxOptions: { math_block: { apiHost: HOST } },
    });
    expect(html('$a\ud800$ and $$\n\udc00\n$$', t)).toContain(`${HOST}/?inline=a%EF%BF%BD`);
    expect(html('$$\n\udc00\n$$', t)).toContain(`${HOST}/?from=%EF%BF%BD`);
  });

  it('keeps the options of each transformer apart', () => {
    const a = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      syntaxOptions: { math_block: { apiHost: 'https://a.test' } },
    });
    const b = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      syntaxOptions: { math_block: { apiHost: 'https://b.test' } },
    });
    expect(html('$x$', a)).toContain('https://a.test/?inline=x');
    expect(html('$x$', b)).toContain('https://b.test/?inline=x');
  });
});
