import { describe, expect, it } from 'vitest';
import type { AstNode } from '../../markdown/ast';
import type { ParserStore } from '../../markdown/parser-store';
import { MarkdownTransformer } from '../../markdown/transformer';
import { reparse, shape } from '../testing/reparse';
import type { FootnoteItem } from './footnote-finalizer';
import { DEFAULT_TABLES } from '../tables';
import { FOOTNOTE_ITEMS_KEY } from './footnote-keys';
import { footnotesSectionHtml } from './footnotes-section';

const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });
const render = (md: string): string => transformer.render(transformer.parse(md));
const ref = (n: number, anchor = `footnote-ref-${n}`): string =>
  `<sup class="dreva-footnote-ref"><a href="#footnote-${n}" id="${anchor}">${n}</a></sup>`;
const back = (n: number): string =>
  `<a href="#footnote-ref-${n}" class="dreva-footnote-backref" aria-label="返回引用">\u21a9\ufe0e</a>`;
const section = (...items: string[]): string =>
  [
    '<div class="dreva-footnotes">',
    '<hr class="dreva-footnotes__sep">',
    '<section class="dreva-footnotes__section">',
    '<ol class="dreva-footnotes__list">',
    ...items.map((html, k) => `<li id="footnote-${k + 1}" class="dreva-footnote-item">${html}</li>`),
    '</ol>',
    '</section>',
    '</div>',
  ].join('\n');

describe('the section around its items', () => {
  // The shell of a section rendered item by item is the section of no items: its list keeps a line.
  it.each([
    ['no item', [], ['']],
    ['one item', ['<li>a</li>'], ['<li>a</li>']],
    ['two items', ['<li>a</li>', '<li>b</li>'], ['<li>a</li>', '<li>b</li>']],
  ])('%s', (_, items, lines) => {
    expect(footnotesSectionHtml(items, ' data-x="1"')).toBe(
      [
        '<div class="dreva-footnotes" data-x="1">',
        '<hr class="dreva-footnotes__sep">',
        '<section class="dreva-footnotes__section">',
        '<ol class="dreva-footnotes__list">',
        ...lines,
        '</ol>',
        '</section>',
        '</div>',
      ].join('\n'),
    );
  });
});

describe('footnote numbering', () => {
  it('numbers notes by first reference and counts repeated references', () => {
    expect(render('x[^b] y[^a] z[^b]\n\n[^a]: note a\n[^b]: note b')).toBe(
      `<p>x${ref(1)} y${ref(2)} z${ref(1, 'footnote-ref-1-2')}</p>\n` +
        section(`<p>note b ${back(1)}</p>`, `<p>note a ${back(2)}</p>`) +
        '\n',
    );
  });

  it('keeps verbatim ids: case and blanks count', () => {
    const root = transformer.parse('[^A] [^a] [^ a]\n\n[^A]: big\n[^ a]: spaced');
    const refs = root.children![0].children!.filter((node) => node.type === 'footnote_ref');
    expect(refs.map((node) => node.props)).toEqual([
      { id: 'A', num: 1, refIndex: 1 },
      { id: 'a' },
      { id: ' a', num: 2, refIndex: 1 },
    ]);
    const items = (root.props!.store as ParserStore).get<FootnoteItem[]>('footnoteItems')!;
    expect(items.map(({ id, num }) => [id, num])).toEqual([
      ['A', 1],
      [' a', 2],
    ]);
  });

  it.each([
    ['an undefined note', 'a[^x] <[^<i>]', '<p>a[^x] &lt;[^&lt;i&gt;]</p>\n'],
    ['definitions without references', 'text\n\n[^a]: note', '<p>text</p>\n'],
    ['a definition line under a paragraph line', 'text\n[^a]: more', '<p>text\n[^a]: more</p>\n'],
    ['a colon glued to the bracket', 'x [^a]:b', '<p>x [^a]:b</p>\n'],
    ['an empty id', '[^] x', '<p>[^] x</p>\n'],
    ['an escaped bracket', '\\[^a]\n\n[^a]: n', '<p>[^a]</p>\n'],
    ['a reference inside another note', 'x\n\n[^a]: see [^b]\n[^b]: b', '<p>x</p>\n'],
  ])('%s', (_name, md, html) => {
    expect(render(md)).toBe(html);
  });

  it('leaves references in titles held in props unnumbered', () => {
    expect(render('> [!NOTE] see [^a]\n> body[^a]\n\n[^a]: n')).toBe(
      `<div class="dreva-alert dreva-alert--note">\n<p class="dreva-alert__title">see [^a]</p>\n<p>body${ref(1)}</p>\n</div>\n` +
        section(`<p>n ${back(1)}</p>`) +
        '\n',
    );
  });

  it('takes the first definition of an id', () => {
    expect(render('x[^a]\n\n[^a]: first\n\n[^a]: second')).toContain(`<p>first ${back(1)}</p>`);
  });
});

describe('footnote contents and back links', () => {
  it.each([
    ['a paragraph', '[^a]: one\ntwo', `<p>one\ntwo ${back(1)}</p>`],
    [
      'a list at the end',
      '[^a]: intro\n- item',
      `<p>intro</p>\n<ul>\n<li>item</li>\n</ul>\n<p>${back(1)}</p>`,
    ],
    ['no content', '[^a]:', `<p>${back(1)}</p>`],
    ['one run of lines', '[^a]: one\n\nafter', `<p>one ${back(1)}</p>`],
  ])('%s', (_name, def, item) => {
    expect(render(`x[^a]\n\n${def}`)).toContain(section(item));
  });

  it('writes the section without a block id', () => {
    const mapped = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      renderOptions: { sourceLineMap: true },
    });
    const root = mapped.parse('x[^a]\n\n[^a]: n');
    const last = root.children![root.children!.length - 1];
    expect(last).toEqual({ type: 'footnotes', length: 0, props: { synthesized: true } });
    expect(mapped.render(root)).toContain('\n<div class="dreva-footnotes">\n');
  });
});

describe('footnote definitions in containers', () => {
  it.each([
    ['a list item', '- item[^a]\n  [^a]: note\n\n- two'],
    ['a task list item, parsed twice', '- [ ] item[^a]\n\n  [^a]: note\n\n- [x] two'],
    ['a block quote', '> quoted[^a]\n>\n> [^a]: note'],
    ['an alert', '> [!TIP]\n> tip[^a]\n>\n> [^a]: note'],
  ])('inside %s still number and mark the block as global', (_name, md) => {
    const root = transformer.parse(md);
    expect(root.children![0].props?.globalEffect).toBe(true);
    expect(transformer.render(root)).toContain(section(`<p>note ${back(1)}</p>`));
  });
});

describe('footnote numbering in steps', () => {
  // Far more blocks than a step looks at: references in every order, repeated, undefined, nested.
  const notes = (count: number) =>
    Array.from({ length: count }, (_, i) => {
      const k = (i * 7) % count;
      if (i % 5 === 0) return `- item[^n${k}] and [^n${(k + 1) % count}]`;
      if (i % 7 === 0) return `> quoted[^missing${i}] and [^n${k}]`;
      return `Note[^n${k}] again[^n${k}].`;
    })
      .concat(Array.from({ length: count }, (_, i) => `[^n${i}]: Text ${i}[^n${(i + 3) % count}].`))
      .join('\n\n');
  const stripped = (root: AstNode) => transformer.render(root).replace(/ data-hash="[^"]*"/g, '');

  it('numbers and lists the notes as a parse at once does, over many steps', () => {
    const text = notes(300);
    const steps = transformer.parseSteps(text, 8);
    let count = 0;
    let step = steps.next();
    for (; !step.done; step = steps.next()) count++;
    const once = transformer.parse(text);
    expect(stripped(step.value)).toBe(stripped(once));
    expect(shape(step.value)).toEqual(shape(once));
    const items = (root: AstNode) =>
      (root.props!.store as ParserStore).get<FootnoteItem[]>(FOOTNOTE_ITEMS_KEY)!.map((i) => [i.id, i.num]);
    expect(items(step.value)).toEqual(items(once));
    // The numbering looks at the blocks in steps of its own too: twice as many steps as the parse's.
    expect(count).toBeGreaterThan((2 * once.children!.length) / 8);
  });

  it('leaves the tree as a parse at once does for an edit after it', () => {
    const before = notes(120);
    const after = before.replace('Note[^n7] again', 'Note[^n9] again');
    const steps = transformer.parseSteps(before, 8);
    let step = steps.next();
    while (!step.done) step = steps.next();
    const root = step.value;
    reparse(transformer, root, before, after);
    expect(stripped(root)).toBe(stripped(transformer.parse(after)));
  });
});

describe('footnotes across incremental parses', () => {
  const base = 'one[^b]\n\ntwo[^a]\n\nthree\n\n[^a]: note a\n[^b]: note b\n';
  it.each([
    ['a reference added before the others', base.replace('one[^b]', 'zero[^a] one[^b]')],
    ['a reference removed', base.replace('two[^a]', 'two')],
    ['all references removed', base.replace('one[^b]', 'one').replace('two[^a]', 'two')],
    ['text changed beside a reference', base.replace('three', 'three[^b] more')],
    ['a block inserted', base.replace('three', 'new[^a]\n\nthree')],
  ])('%s numbers the tree as a full parse does', (_name, after) => {
    const root = transformer.parse(base);
    reparse(transformer, root, base, after);
    const full = transformer.parse(after);
    expect(shape(root)).toEqual(shape(full));
    const synthesized = (node: AstNode): boolean => node.props?.synthesized === true;
    expect(root.children!.filter(synthesized)).toHaveLength(full.children!.filter(synthesized).length);
    // With no reference left, the store may keep the old list, but nothing renders it.
    if (full.children!.some(synthesized)) expect(transformer.render(root)).toBe(transformer.render(full));
  });
});

describe('headings inside notes', () => {
  const slugged = new MarkdownTransformer({
    tables: DEFAULT_TABLES,
    syntaxOptions: { atx_heading: { slug: true } },
  });
  const ids = (text: string) =>
    [...slugged.render(slugged.parse(text)).matchAll(/<h\d id="([^"]*)"/g)].map((m) => m[1]);

  it('get their slugs at the definition, in document order', () => {
    expect(ids('# A\n\n[^n]: # A\n\n# A\n\nx[^n]')).toEqual(['A', 'A-2', 'A-1']);
  });

  // No heading stands at the top of these documents: only the note's content holds one.
  it.each([
    ['a heading line', 'x[^n]\n\n[^n]: # A\n', ['A']],
    ['a quoted heading', 'x[^n]\n\n[^n]: > ## A\n', ['A']],
    ['a heading in a list item', 'x[^n] y[^m]\n\n[^n]: - # A\n\n[^m]: # A\n', ['A', 'A-1']],
    ['an underlined heading', 'x[^n]\n\n[^n]: A\n===\n', ['A']],
  ])('get their slugs when only notes hold headings: %s', (_, text, expected) => {
    expect(ids(text)).toEqual(expected);
  });
});
