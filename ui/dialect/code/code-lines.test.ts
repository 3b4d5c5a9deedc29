import hljs from 'highlight.js';
import { describe, expect, it } from 'vitest';
import { isFoldMarkerLine, planCodeCollapse } from './code-collapse';
import { splitHighlightedLines } from './highlighted-lines';

const numbered = (n: number, marker?: number) =>
  Array.from({ length: n }, (_, i) => (i + 1 === marker ? '...' : `line ${i + 1}`)).join('\n');

describe('planCodeCollapse', () => {
  it.each([
    ['12 lines, default', numbered(12), true, undefined, { hasMore: true, visibleCount: 10 }],
    ['10 lines, default', numbered(10), true, undefined, { hasMore: false, visibleCount: 10 }],
    [
      'marker on line 4 beats the number',
      numbered(6, 4),
      true,
      3,
      { hasMore: true, visibleCount: 3, markerLine: 4 },
    ],
    ['marker on the last line', numbered(4, 4), true, 3, { hasMore: false, visibleCount: 3, markerLine: 4 }],
    ['disabled', numbered(30), false, 5, { enabled: false, hasMore: false, visibleCount: 30 }],
  ])('plans %s', (_, code, enabled, maxLines, plan) => {
    expect(planCodeCollapse(code, { enabled, maxLines })).toMatchObject({ enabled: true, ...plan });
  });

  it.each([
    ['...', true],
    ['  ... more', true],
    ['...\t', true],
    ['....', false],
    ['x ...', false],
  ])('reads %j as a fold marker: %s', (line, marker) => {
    expect(isFoldMarkerLine(line)).toBe(marker);
  });
});

describe('splitHighlightedLines', () => {
  it('closes and reopens highlight.js spans that cross line feeds', () => {
    const html = hljs.highlight('/* a\nb */ x = `t\nu`;', {
      language: 'javascript',
      ignoreIllegals: true,
    }).value;
    expect(splitHighlightedLines(html)).toEqual([
      '<span class="hljs-comment">/* a</span>',
      '<span class="hljs-comment">b */</span> x = <span class="hljs-string">`t</span>',
      '<span class="hljs-string">u`</span>;',
    ]);
  });

  it('reopens nested elements outermost first', () => {
    const html = hljs.highlight('class A {\n  m() {}\n}', {
      language: 'typescript',
      ignoreIllegals: true,
    }).value;
    const lines = splitHighlightedLines(html);
    expect(lines).toHaveLength(3);
    for (const line of lines)
      expect(line.match(/<span/g)?.length ?? 0).toBe(line.match(/<\/span>/g)?.length ?? 0);
    expect(splitHighlightedLines('<b><i>a\nb</i></b>')).toEqual(['<b><i>a</i></b>', '<b><i>b</i></b>']);
  });

  it('keeps a lone "<" and empty lines', () => {
    expect(splitHighlightedLines('a < b\n\n')).toEqual(['a < b', '', '']);
  });
});
