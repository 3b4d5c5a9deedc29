import { describe, expect, it } from 'vitest';
import { safeDeclarations, scopedStyleSheet } from './document-css';
import { sanitizeHtml } from './sanitize';
import { parseAttrList } from './attr-list';

const scoped = (body: string) => `@scope (.dreva-document:not(.dreva-document *)) {\n${body}\n}`;

describe('scopedStyleSheet', () => {
  it.each([
    ['a plain rule', 'h1 { color: red }', 'h1 { color: red }'],
    ['a brace that would close the scope', '} body::after { content: "x" }', ' body::after { content: "x" }'],
    [
      'an escaped or quoted brace, which closes nothing',
      'p { content: "}" } a\\} {}',
      'p { content: "}" } a\\} {}',
    ],
    ['a comment holding a brace', '/* } */ p {}', '/* } */ p {}'],
    ['blocks left open, closed at the end', 'p { a: b(x; @media x {', 'p { a: b(x; @media x {})}'],
    ['an open comment, closed at the end', 'p {} /* }', 'p {} /* }*/'],
    ['an open string, closed at its line end', 'p { content: "a\n} q {}', 'p { content: "a"\n} q {}'],
    ['a brace inside a function, which the parser keeps there', 'p { a: f(}) } q {}', 'p { a: f(}) } q {}'],
    [
      'ampersands, which SVG would decode as references',
      'p{content:"&#125;"} &#125;',
      'p{content:"\\26 #125;"} \\26 #125;',
    ],
    // A "(" ends an unquoted url token as a bad one at the first ")", as the browser reads it.
    ['an unsafe url()', 'p { background: url(javascript:alert(1)) red }', 'p { background: none) red }'],
    ['a quoted unsafe url()', "p { background: url( 'data:image/png;base64,x' ) }", 'p { background: none }'],
    ['an escaped url() name and scheme', 'p { b: \\75 rl(java\\73 cript:x) }', 'p { b: none }'],
    ['an unsafe url() with a tab in its scheme', 'p { b: url("java\\9 script:x") }', 'p { b: none }'],
    [
      'an image-set with one unsafe image',
      'p { b: image-set("a.png" 1x, url(vbscript:x) 2x) }',
      'p { b: none }',
    ],
    [
      'safe images',
      'p { b: url(a.png), url("https://x.test/b.png"), image-set("c.png" 1x) }',
      'p { b: url(a.png), url("https://x.test/b.png"), image-set("c.png" 1x) }',
    ],
    // Names and settings of the whole page, which the scope does not hold.
    [
      "a font face, a registered property, the app's keyframes and a counter style, with their bodies",
      '@font-face { font-family: x; src: local(y) } @property --c { syntax: "*"; inherits: false } @keyframes dreva-fade-in { to { a: b } } @counter-style c { symbols: "}" } p {}',
      '    p {}',
    ],
    [
      'page and font rules, prefixed and escaped names',
      '@page { margin: 0 } @font-palette-values --p { font-family: x } @-webkit-keyframes cm-blink {} @\\66 ont-face { a: b } p {}',
      '    p {}',
    ],
    [
      "the app's keyframe names however written",
      '@keyframes /* c */ "dreva-ai-spin" {} @keyframes \\64 reva-x {} @KEYFRAMES CM-blink2 {} @keyframes "a\\62" {} p {}',
      '    p {}',
    ],
    [
      'keyframes of other names, which animate only what names them',
      '@keyframes dash { to { stroke-dashoffset: 0 } } @-webkit-keyframes "k" { from { a: b } }',
      '@keyframes dash { to { stroke-dashoffset: 0 } } @-webkit-keyframes "k" { from { a: b } }',
    ],
    [
      'statements, up to their ";" outside a block',
      '@import url("a;b"); @namespace x url(y); @charset "x"; p {}',
      '   p {}',
    ],
    [
      'one inside a kept group rule or a style rule',
      '@media all { @keyframes dreva-k { from { a: b } } p { c: d } } q { a: b; @property --x { syntax: "*" } c: d }',
      '@media all {  p { c: d } } q { a: b;  c: d }',
    ],
    ['one cut off by the end', 'p {} @font-face { src: url(x', 'p {} '],
    [
      'group rules whose rules the scope holds',
      '@layer a, b; @layer a { p {} } @container (w > 1px) { p {} } @supports (a: b) { @scope (p) { q {} } } @starting-style { p {} }',
      '@layer a, b; @layer a { p {} } @container (w > 1px) { p {} } @supports (a: b) { @scope (p) { q {} } } @starting-style { p {} }',
    ],
    ['an at-keyword in a value', 'p { a: b @x; c: d }', 'p { a: b @x; c: d }'],
    // :has() on an ancestor tests attributes anywhere in the page.
    [
      ':has() however written, also in a scope prelude',
      ':root:HAS(base[href*=x]) :scope {} p:is(:\\68 as(a) *) {} @scope (:has(b)) { q {} }',
      ':root:dropped-has(base[href*=x]) :scope {} p:is(:dropped-has(a) *) {} @scope (:dropped-has(b)) { q {} }',
    ],
    [
      'names that only end in url',
      'p { a: myurl(javascript:x); b: #url(javascript:x) }',
      'p { a: myurl(javascript:x); b: #url(javascript:x) }',
    ],
  ])('%s', (_, css, body) => {
    expect(scopedStyleSheet(css)).toBe(scoped(body));
  });
});

describe('safeDeclarations', () => {
  it.each([
    ['color: red', 'color: red'],
    ['background:url(javascript:alert(1))', 'background:none)'],
    ['background: URL( "javascript:x" ) no-repeat', 'background: none no-repeat'],
    ['background-image: url(x.png)', 'background-image: url(x.png)'],
    ['a: b & c', 'a: b & c'],
  ])('%j', (css, expected) => {
    expect(safeDeclarations(css)).toBe(expected);
  });
});

describe('document CSS through the sanitiser', () => {
  it.each([
    [
      'a style attribute',
      '<b style="background:url(javascript:x)">x</b>',
      '<b style="background:none">x</b>',
    ],
    [
      'a decoded style attribute',
      '<b style="background:url(&#106;avascript:x)">x</b>',
      '<b style="background:none">x</b>',
    ],
    ['a style element', '<style>p{b:url(javascript:x)}</style>', `<style>${scoped('p{b:none}')}</style>`],
    [
      'a style element inside SVG',
      '<svg><style>&#125; a{}</style></svg>',
      `<svg><style>${scoped('\\26 #125; a{}')}</style></svg>`,
    ],
  ])('%s', (_, html, expected) => {
    expect(sanitizeHtml(html)).toBe(expected);
  });

  it('drops an unsafe url() of an attribute list', () => {
    expect(parseAttrList('style="background:url(javascript:alert(1))"')).toBe('style="background:none)"');
  });
});
