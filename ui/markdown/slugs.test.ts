import { describe, expect, it } from 'vitest';
import { createNode } from './ast';
import { ParserStore } from './parser-store';
import { ATX_SLUGS, STORE_CONTENT_KEY, assignHeadingSlugs, slugify, uniqueSlug } from './slugs';
import { MarkdownTransformer } from './transformer';
import { renderMarkdown } from './test-helpers';

describe('slugs', () => {
  it.each([
    ['Hello, World!', 'Hello-World'],
    ['  中文 标题 ', '中文-标题'],
    ['Café', 'Caf'],
    ['Привет мир', ''],
    ['*Hello World*', 'Hello-World'],
    ['a--b__c', 'a-b__c'],
    ['!!!', ''],
    ['-lead and trail-', 'lead-and-trail'],
    ['one', 'one'],
    ['x - - y', 'x-y'],
    ['\u4dff\u4e00\u9fff\ua000', '\u4e00\u9fff'],
    ['emoji 😀 here', 'emoji-here'],
    ['', ''],
  ])('slugify(%j) = %j', (text, slug) => {
    expect(slugify(text)).toBe(slug);
  });

  it('hands out base, base-1, ... and empty bases as "", -1, -2', () => {
    const store = new ParserStore();
    expect(['Intro', 'Intro', 'Intro-1', '!', '?', '.'].map((t) => uniqueSlug(t, store))).toEqual([
      'Intro',
      'Intro-1',
      'Intro-1-1',
      '',
      '-1',
      '-2',
    ]);
  });

  it('renders ids only with the option on and never creates the slug set without it', () => {
    expect(renderMarkdown('# A\n\nA\n-')).toBe('<h1 id="A">A</h1>\n<h2 id="A-1">A</h2>\n');
    const plain = new MarkdownTransformer();
    const root = plain.parse('# A');
    expect(plain.render(root)).toBe('<h1>A</h1>\n');
    expect((root.props!.store as ParserStore).has(ATX_SLUGS)).toBe(false);
  });

  it('follows document order into nested blocks, not the order trials parse them', () => {
    // The lazy-continuation trial parses the quote's content before the quote's own parse.
    expect(renderMarkdown('> # T\n> x\nlazy\n\n# T')).toBe(
      '<blockquote>\n<h1 id="T">T</h1>\n<p>x\nlazy</p>\n</blockquote>\n<h1 id="T-1">T</h1>\n',
    );
  });

  it('visits store-held content at the node that claims it, then unclaimed content', () => {
    const store = new ParserStore();
    const heading = (text: string) => createNode('atx_heading', 1, text, [], { level: 1 });
    store.set('fn_late', [heading('X')]);
    store.set('fn_a', [heading('X')]);
    const root = createNode('root', 3, undefined, [
      heading('X'),
      createNode('footnote_def', 1, undefined, undefined, { [STORE_CONTENT_KEY]: 'fn_a', invisible: true }),
      heading('X'),
    ]);
    assignHeadingSlugs(root, store, true);
    const slugs = [
      root.children![0].props!.slug,
      (store.get('fn_a') as ReturnType<typeof heading>[])[0].props!.slug,
      root.children![2].props!.slug,
      (store.get('fn_late') as ReturnType<typeof heading>[])[0].props!.slug,
    ];
    expect(slugs).toEqual(['X', 'X-1', 'X-2', 'X-3']);
  });
});
