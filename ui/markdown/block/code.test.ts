import { describe, expect, it } from 'vitest';
import { CORE_TABLES, MarkdownTransformer } from '../index';

function render(markdown: string): string {
  const transformer = new MarkdownTransformer({ tables: CORE_TABLES });
  return transformer.render(transformer.parse(markdown));
}

describe('fenced code', () => {
  it.each([
    ['four backticks need four to close', '````\n```\n````', '<pre><code>```\n</code></pre>\n'],
    ['tildes inside backticks are content', '```\n~~~\n```', '<pre><code>~~~\n</code></pre>\n'],
    ['backtick in a backtick info string', '``` a`b\nx', '<p>``` a`b\nx</p>\n'],
    ['no fence does not end a paragraph', 'p\n``` a`b', '<p>p\n``` a`b</p>\n'],
    ['unclosed runs to the end', '```\na\n\nb', '<pre><code>a\n\nb\n</code></pre>\n'],
    [
      'first word of the info string',
      '```js x y\n<a>\n```',
      '<pre><code class="language-js">&lt;a&gt;\n</code></pre>\n',
    ],
    [
      'references and escapes in the language',
      '```c&#43;&#43; \\*\n```',
      '<pre><code class="language-c++"></code></pre>\n',
    ],
    ['indent of the fence is removed', '  ```\n   a\n  ```', '<pre><code> a\n</code></pre>\n'],
    ['empty', '```\n```', '<pre><code></code></pre>\n'],
    ['a line separator in the info string', '```a\u2028b\nx', '<p>```a\u2028b\nx</p>\n'],
    ['closed at the last line', '```\na\n```', '<pre><code>a\n</code></pre>\n'],
  ])('%s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });
});

describe('indented code', () => {
  it.each([
    ['a four-space line between is dropped', '    a\n    \n    b', '<pre><code>a\nb\n</code></pre>\n'],
    ['an empty line between stays', '    a\n\n    b', '<pre><code>a\n\nb\n</code></pre>\n'],
    ['trailing blank lines are not part of it', '    a\n\n\np', '<pre><code>a\n</code></pre>\n<p>p</p>\n'],
    ['a tab after four spaces is expanded', '    \ta', '<pre><code>    a\n</code></pre>\n'],
    ['it does not interrupt a paragraph', 'p\n    a', '<p>p\na</p>\n'],
    ['after a heading', '# h\n    a', '<h1>h</h1>\n<pre><code>a\n</code></pre>\n'],
  ])('%s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });
});
