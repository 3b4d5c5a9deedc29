import { describe, expect, it } from 'vitest';
import type { ParserStore } from '../../markdown/parser-store';
import { MarkdownTransformer } from '../../markdown/transformer';
import { reparse, shape } from '../testing/reparse';
import { FRONT_MATTER_KEY } from './front-matter';
import { DEFAULT_TABLES } from '../tables';

const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });
const storeOf = (md: string): ParserStore => transformer.parse(md).props!.store as ParserStore;
const render = (md: string): string => transformer.render(transformer.parse(md));

const DOC = '---\ntitle: Hello\na: {b: 3}\nlist: [x, y]\nlt: "<i>"\nempty: ""\nnone: null\n---\n';

describe('front matter block', () => {
  it('is an invisible, global block holding the mapping', () => {
    const root = transformer.parse('---\ntitle: Hello\n---\ntext');
    const [matter, paragraph] = root.children!;
    expect(matter).toMatchObject({ type: 'frontmatter', length: 3 });
    expect(matter.props).toMatchObject({
      invisible: true,
      globalEffect: true,
      parserStore: { frontMatter: { title: 'Hello' } },
    });
    expect(paragraph.type).toBe('paragraph');
    expect((root.props!.store as ParserStore).get(FRONT_MATTER_KEY)).toEqual({ title: 'Hello' });
    expect(transformer.render(root)).toBe('<p>text</p>\n');
  });

  it.each([
    ['empty body', '---\n---\nx'],
    ['a list', '---\n- a\n---\nx'],
    ['a syntax error', '---\na: [\n---\nx'],
    ['duplicate keys', '---\na: 1\na: 2\n---\nx'],
    ['no closing fence', '---\na: 1\nx'],
    ['four hyphens', '----\na: 1\n---\nx'],
    ['not the first line', 'x\n\n---\na: 1\n---\n'],
  ])('%s gives no front matter', (_name, md) => {
    expect(storeOf(md).has(FRONT_MATTER_KEY)).toBe(false);
    expect(transformer.parse(md).children!.some((node) => node.type === 'frontmatter')).toBe(false);
  });

  it('opens with a fence followed by a blank and text', () => {
    expect(storeOf('--- yaml\na: 1\n---').get(FRONT_MATTER_KEY)).toEqual({ a: 1 });
  });

  it('makes the first fence a thematic break when there is none', () => {
    expect(render('---\n---\nx')).toBe('<hr />\n<hr />\n<p>x</p>\n');
  });

  it.each(['> ---\n> a: 1\n> ---', '- ---\n  a: 1\n  ---', '> [!NOTE]\n> ---\n> a: 1\n> ---'])(
    'never opens inside a container: %j',
    (md) => {
      expect(storeOf(md).has(FRONT_MATTER_KEY)).toBe(false);
    },
  );
});

describe('front matter variables', () => {
  it.each([
    ['[[title]]', 'Hello'],
    ['[[a.b]] and [[list.1]]', '3 and y'],
    ['[[lt]]', '&lt;i&gt;'],
    ['[[a]]', '{&quot;b&quot;:3}'],
    ['a[[empty]]b', 'ab'],
    ['[[none]] [[missing]]', '[[none]] [[missing]]'],
    [
      '[[constructor]] [[__proto__]] [[list.length]] [[title.length]]',
      '[[constructor]] [[__proto__]] [[list.length]] [[title.length]]',
    ],
    ['[[a b]] [[]]', '[[a b]] [[]]'],
    ['\\[[title]]', '[[title]]'],
    ['**[[title]]**', '<strong>Hello</strong>'],
  ])('%j renders %j', (text, html) => {
    expect(render(`${DOC}${text}`)).toBe(`<p>${html}</p>\n`);
  });

  it('shows its source text without front matter', () => {
    expect(render('[[title]] <[[x]]>')).toBe('<p>[[title]] &lt;[[x]]&gt;</p>\n');
  });
});

describe('front matter across incremental parses', () => {
  const base = '---\ntitle: One\nn: 1\n---\n# [[title]]\n\npara [[n]]\n\ntail\n';
  it.each([
    ['an edit below', base.replace('tail', 'tail changed')],
    ['an edit of the paragraph', base.replace('para', 'para two')],
    ['a value inside', base.replace('title: One', 'title: Two')],
    ['a key added inside', base.replace('n: 1', 'n: 1\nm: 2')],
    ['lines appended', `${base}\nmore [[title]]\n`],
  ])('%s gives the tree and the mapping of a full parse', (_name, after) => {
    const root = transformer.parse(base);
    reparse(transformer, root, base, after);
    const full = transformer.parse(after);
    expect(shape(root)).toEqual(shape(full));
    expect((root.props!.store as ParserStore).get(FRONT_MATTER_KEY)).toEqual(
      (full.props!.store as ParserStore).get(FRONT_MATTER_KEY),
    );
    expect(transformer.render(root)).toBe(transformer.render(full));
  });

  it('never opens front matter in a slice that starts later', () => {
    const before = 'x\n\n---\n';
    const after = 'x\n\n---\na: 1\n---\n';
    const root = transformer.parse(before);
    reparse(transformer, root, before, after);
    expect((root.props!.store as ParserStore).has(FRONT_MATTER_KEY)).toBe(false);
    expect(shape(root)).toEqual(shape(transformer.parse(after)));
  });
});
