import { describe, expect, it } from 'vitest';
import { parseFragment } from 'parse5';
import { CORE_TABLES, MarkdownTransformer } from '../index';

function render(markdown: string, sourceLineMap = false): string {
  const transformer = new MarkdownTransformer({ tables: CORE_TABLES, renderOptions: { sourceLineMap } });
  return transformer.render(transformer.parse(markdown));
}

describe('HTML blocks', () => {
  it.each([
    ['a div ends at a blank line', '<div>\n*a*\n\n*b*', '<div>\n*a*\n<p><em>b</em></p>\n'],
    ['a pre runs to its closing tag', '<pre>\na\n\nb\n</pre>\nc', '<pre>\na\n\nb\n</pre>\n<p>c</p>\n'],
    ['a custom element after a blank line', 'p\n\n<my-el>\n*a*', '<p>p</p>\n<my-el>\n*a*\n'],
    ['a custom element under a heading is inline', '# h\n<my-el>', '<h1>h</h1>\n<p><my-el></p>\n'],
    ['a lower-case doctype is text', '<!doctype html>', '<p>&lt;!doctype html&gt;</p>\n'],
    ['an upper-case doctype renders nothing', '<!DOCTYPE html>', ''],
    ['a script renders nothing', '<script>\nalert(1)\n</script>', ''],
    ['an unclosed script keeps its text', '<script>\nalert(1)', '\nalert(1)\n'],
    ['a handler after a slash is removed', '<div>\n<img src="a"/onerror=x>', '<div>\n<img src="a">\n'],
  ])('%s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });

  // The preview mounts one element per block and drops what stands beside it.
  it.each([
    ['two images', '<img src="a">\n<img src="b">'],
    ['an element with text beside it', '<div>a</div> b'],
    ['text after a comment', '<!-- c -->text'],
  ])('wraps %s in one element carrying the hash when sourceLineMap is on', (_, markdown) => {
    const html = render(markdown, true);
    const roots = parseFragment(html.trim()).childNodes.filter((node) => 'tagName' in node);
    expect(roots).toHaveLength(1);
    expect(html).toMatch(/^<div data-hash="[^"]+">/);
    // Without the option the output stays as it was.
    expect(html.replace(/^<div data-hash="[^"]+">/, '').replace(/<\/div>\n$/, '\n')).toBe(render(markdown));
  });

  it('puts the hash on a single element without wrapping it', () => {
    expect(render('<div class="a">\nx\n</div>', true)).toMatch(
      /^<div data-hash="[^"]+" class="a">\nx\n<\/div>\n$/,
    );
    expect(render('<!-- only a comment -->', true)).toBe('<!-- only a comment -->\n');
    // The root count reads tags without their attributes, but still past a quoted ">".
    expect(render('<div title="a>b</div><i>">\nx\n</div>', true)).toMatch(
      /^<div data-hash="[^"]+" title="a>b<\/div><i>">\nx\n<\/div>\n$/,
    );
  });
});

describe('inline HTML', () => {
  it.each([
    ['an unsafe href is removed', 'a <a href="javascript:x">b</a>', '<p>a <a>b</a></p>\n'],
    ['a handler is removed', 'a <img src="i" onerror="x">', '<p>a <img src="i"></p>\n'],
    ['a quoted ">" does not end the tag', 'a <span title="x>y" onclick=z>', '<p>a <span title="x>y"></p>\n'],
    ['a scheme spelt with references is refused', '<a href="&#106;avascript:x">b</a>', '<p><a>b</a></p>\n'],
    [
      'a style attribute passes',
      'a <span style="color:red">b</span>',
      '<p>a <span style="color:red">b</span></p>\n',
    ],
    [
      'an attribute on the next line leaves text',
      'a <span\nclass="x">',
      '<p>a &lt;span\nclass=&quot;x&quot;&gt;</p>\n',
    ],
  ])('%s', (_, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });
});
