import { describe, expect, it } from 'vitest';
import { CORE_TABLES } from '../tables';
import { renderMarkdown } from '../test-helpers';

// The core parsers alone: the dialect reads a single "~" as subscript and "$" as math.
const inline = (text: string) => renderMarkdown(text, { tables: CORE_TABLES }).replace(/^<p>|<\/p>\n$/g, '');

describe('text and escapes', () => {
  it.each([
    ['\\*a\\*', '*a*'],
    ['\\a', '\\a'],
    ['a\\', 'a\\'],
    ['a < b > & "q"', 'a &lt; b &gt; &amp; &quot;q&quot;'],
  ])('%j', (input, html) => {
    expect(inline(input)).toBe(html);
  });
});

describe('entities', () => {
  it.each([
    ['&copy;', '©'],
    ['&nosuch;', '&amp;nosuch;'],
    ['&copy', '&amp;copy'],
    ['&#0;', '\ufffd'],
    ['&#x26;lt;', '&amp;lt;'],
  ])('%j', (input, html) => {
    expect(inline(input)).toBe(html);
  });
});

describe('code spans', () => {
  it.each([
    ['`` `a` ``', '<code>`a`</code>'],
    ['`a', '`a'],
    ['``a`', '``a`'],
    ['`a\nb`', '<code>a b</code>'],
    ['`  `', '<code>  </code>'],
    ['`a\\`b', '<code>a\\</code>b'],
    ['`<&>`', '<code>&lt;&amp;&gt;</code>'],
    // Closers near the opener and far from it, a run across the distance first searched, and
    // runs of another length before a far closer.
    [`\`${'a'.repeat(63)}\``, `<code>${'a'.repeat(63)}</code>`],
    [`\`${'a'.repeat(64)}\``, `<code>${'a'.repeat(64)}</code>`],
    [`\`${'a'.repeat(200)}\``, `<code>${'a'.repeat(200)}</code>`],
    [`\`${'a'.repeat(62)}\`\`b\``, `<code>${'a'.repeat(62)}\`\`b</code>`],
    [`\`\` a \` ${'b'.repeat(70)} \`\``, `<code>a \` ${'b'.repeat(70)}</code>`],
    [`\`\`${'a'.repeat(70)}\` \`\``, `<code>${'a'.repeat(70)}\` </code>`],
  ])('%j', (input, html) => {
    expect(inline(input)).toBe(html);
  });
});

describe('breaks', () => {
  it.each([
    ['a  \nb', 'a<br />\nb'],
    ['a \nb', 'a\nb'],
    ['a\\\nb', 'a<br />\nb'],
    ['a\t  \nb', 'a\nb'],
    ['a\n   b', 'a\nb'],
    ['a\\', 'a\\'],
    // Blank runs of every length around the one read without a memo.
    ...[7, 8, 9, 30].map((n) => [`a${' '.repeat(n)}\nb`, 'a<br />\nb']),
    ...[7, 8, 9, 30].map((n) => [`a${' '.repeat(n)}b${' '.repeat(n)}`, `a${' '.repeat(n)}b`]),
  ])('%j', (input, html) => {
    expect(inline(input)).toBe(html);
  });
});

describe('autolinks', () => {
  it.each([
    ['<https://example.com/a>', '<a href="https://example.com/a">https://example.com/a</a>'],
    ['<https://a b>', '&lt;https://a b&gt;'],
    ['<me@example.com>', '<a href="mailto:me@example.com">me@example.com</a>'],
    ['<ab:>', '&lt;ab:&gt;'],
    ['<javascript:alert(1)>', 'javascript:alert(1)'],
    ['<https://x.y/{a}>', '<a href="https://x.y/%7Ba%7D">https://x.y/{a}</a>'],
    ['https://example.com', 'https://example.com'],
    ['< \\a \\* *b* >', '&lt; \\a * *b* &gt;'],
    ['a <', 'a &lt;'],
    ['<>', '&lt;&gt;'],
  ])('%j', (input, html) => {
    expect(inline(input)).toBe(html);
  });
});

describe('strikethrough', () => {
  it.each([
    ['~~a~~', '<del>a</del>'],
    ['a ~~~~', 'a ~~~~'],
    ['~~a', '~~a'],
    ['a ~~~a~~~', 'a <del>~a</del>~'],
    ['~~a `b~~`', '<del>a `b</del>`'],
    ['~~a\\~~b~~', '<del>a~~b</del>'],
    ['~a~', '~a~'],
  ])('%j', (input, html) => {
    expect(inline(input)).toBe(html);
  });
});
