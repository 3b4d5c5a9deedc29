import { describe, expect, it } from 'vitest';
import type { AstNode } from '../../markdown/ast';
import { MarkdownTransformer } from '../../markdown/transformer';
import { TASK_STATES } from './task-state';
import { DEFAULT_TABLES } from '../tables';

const transformer = new MarkdownTransformer({
  tables: DEFAULT_TABLES,
  syntaxOptions: { atx_heading: { slug: true } },
});
const render = (md: string): string => transformer.render(transformer.parse(md));

const marker = (label: string): string => `<span class="marker" role="img" aria-label="${label}"></span> `;
const todo = ' class="task-item todo" data-state="todo"';
const done = ' class="task-item done" data-state="done"';
const M = marker('To-do');

describe('task markers', () => {
  it.each(TASK_STATES.flatMap((row) => [...row.markers].map((ch) => [ch, row] as const)))(
    'marker [%s]',
    (ch, row) => {
      expect(render(`- [${ch}] a`)).toBe(
        `<ul class="task-list">\n<li class="task-item ${row.className}" data-state="${row.state}">${marker(row.label)}a</li>\n</ul>\n`,
      );
    },
  );

  it.each([
    // The first item decides: without a marker the list is ordinary and markers stay text.
    ['- a\n- [x] b', '<ul>\n<li>a</li>\n<li>[x] b</li>\n</ul>\n'],
    ['1. [ ] a', '<ol>\n<li>[ ] a</li>\n</ol>\n'],
    ['- [x]b', '<ul>\n<li>[x]b</li>\n</ul>\n'],
    ['- [x]', '<ul>\n<li>[x]</li>\n</ul>\n'],
    ['- [?] a', '<ul>\n<li>[?] a</li>\n</ul>\n'],
  ])('%j is no task list', (md, html) => {
    expect(render(md)).toBe(html);
  });

  it('gives items without a marker no task', () => {
    expect(render('- [ ] a\n- b\n- [x] c')).toBe(
      `<ul class="task-list">\n<li${todo}>${M}a</li>\n<li>b</li>\n<li${done}>${marker('Done')}c</li>\n</ul>\n`,
    );
  });
});

describe('task item forms', () => {
  it.each([
    ['no children', '- [ ] ', `<li${todo}>${M}</li>`],
    ['one paragraph', '- [ ] a', `<li${todo}>${M}a</li>`],
    ['one other block', '- [ ] # Head', `<li${todo}>\n${M}<h1 id="Head">Head</h1>\n</li>`],
    ['loose, paragraph first', '- [ ] a\n\n  b', `<li${todo}>\n<p>${M}a</p>\n<p>b</p>\n</li>`],
    [
      'loose, other block first',
      '- [ ] ```\n  x\n  ```\n\n  b',
      `<li${todo}>\n<pre><code>x\n</code></pre>\n<p>b</p>\n</li>`,
    ],
    [
      'several tight, paragraph first',
      '- [ ] a\n  > q',
      `<li${todo}>${M}a\n<blockquote>\n<p>q</p>\n</blockquote>\n</li>`,
    ],
    [
      'several tight, other block first',
      '- [ ] > q\n  # h',
      `<li${todo}>\n<blockquote>\n<p>q</p>\n</blockquote>\n<h1 id="h">h</h1>\n</li>`,
    ],
  ])('%s', (_name, md, item) => {
    expect(render(md)).toBe(`<ul class="task-list">\n${item}\n</ul>\n`);
  });

  it('writes class, start and data-hash in that order', () => {
    const mapped = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      renderOptions: { sourceLineMap: true },
    });
    const root = mapped.parse('- [ ] a\n\n- b');
    const list = root.children![0];
    const b = list.children![1].children![0];
    // The marker paragraph is written by hand, without its own block id.
    expect(mapped.render(root)).toBe(
      `<ul class="task-list" data-hash="${list.props!.id}">\n<li${todo}>\n<p>${M}a</p>\n</li>\n<li>\n<p data-hash="${b.props!.id}">b</p>\n</li>\n</ul>\n`,
    );
    const ordered = mapped.parse('3. a');
    expect(mapped.render(ordered)).toContain(`<ol start="3" data-hash=`);
  });

  it('keeps the block id on an ordinary list', () => {
    const mapped = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      renderOptions: { sourceLineMap: true },
    });
    const root = mapped.parse('- a');
    expect(mapped.render(root)).toBe(`<ul data-hash="${root.children![0].props!.id}">\n<li>a</li>\n</ul>\n`);
  });
});

describe('nested task lists', () => {
  const states = (list: AstNode): unknown[] =>
    (list.children ?? []).map((item) => [
      (item.props?.task as { state: string } | undefined)?.state ?? null,
      ...(item.children ?? [])
        .filter((c) => c.type === 'list')
        .map((c) => [c.props?.isTaskList === true, states(c)]),
    ]);

  it.each([
    ['- [ ] a\n  - [x] b\n- [ ] c', [['todo', [true, [['done']]]], ['todo']]],
    ['- [ ] a\n  * [x] b', [['todo', [true, [['done']]]]]],
    ['- [ ] a\n  - b\n- [>] c', [['todo', [false, [[null]]]], ['migrated']]],
    ['- [ ] a\n  - b\n  - [<] c', [['todo', [true, [[null], ['scheduled']]]]]],
    ['- [!] a\n  - [-] b\n    - [/] c', [['urgent', [true, [['cancelled', [true, [['in_progress']]]]]]]]],
    ['- [ ] a\n-\n  - [x] b', [['todo'], [null, [true, [['done']]]]]],
    ['- [ ] a\n\n  - [x] b\n\n- [ ] c', [['todo', [true, [['done']]]], ['todo']]],
  ])('%j', (md, expected) => {
    const list = transformer.parse(md).children![0];
    expect(list.props?.isTaskList).toBe(true);
    expect(states(list)).toEqual(expected);
  });

  it('lands states on the right items past a definition taken out of the list', () => {
    const list = transformer.parse('- [ ] a\n[^n]: note\n- [x] b\n- [/] c').children![0];
    expect(list.children!.map((item) => (item.props?.task as { state: string }).state)).toEqual([
      'todo',
      'done',
      'in_progress',
    ]);
  });
});

describe('task lists and heading slugs', () => {
  // The list is parsed twice; the trial parse must not use up the slugs of its headings.
  it('hands out each slug once, as without markers', () => {
    const slugs = (md: string): string[] => {
      const out: string[] = [];
      const walk = (nodes: AstNode[] | undefined): void =>
        nodes?.forEach((node) => {
          if (node.type === 'atx_heading') out.push(String(node.props?.slug));
          walk(node.children);
        });
      walk(transformer.parse(md).children);
      return out;
    };
    expect(slugs('# Intro\n- [ ] # Intro\n- [x] # Intro\n# Intro')).toEqual([
      'Intro',
      'Intro-1',
      'Intro-2',
      'Intro-3',
    ]);
    expect(render('- [ ] # Intro')).toContain('<h1 id="Intro">');
  });
});

describe('a list that ends elsewhere without its markers', () => {
  // Without "[ ] " the last line is a bare "-": a setext underline under the text before it.
  const md = '- [x] done\na\n  - [/] nested\n- [ ] \nafter';
  it('keeps every line in exactly one block', () => {
    const root = transformer.parse(md);
    const lengths = root.children!.map((node) => node.length);
    expect(lengths.reduce((a, b) => a + b, 0)).toBe(5);
    const html = transformer.render(root);
    for (const text of ['done', 'a', 'nested', 'after']) expect(html).toContain(text);
  });
});

describe('markers whose removal would change what the lines are', () => {
  // Rewritten, these lines read as rules: the list came out empty and the text was lost.
  it.each([
    ['- [ ] ---', '<ul>\n<li>[ ] ---</li>\n</ul>\n'],
    ['* [x] * *', '<ul>\n<li>[x] * *</li>\n</ul>\n'],
    ['- [ ] a\n- [ ] - -', `<ul class="task-list">\n<li${todo}>${M}a</li>\n<li>[ ] - -</li>\n</ul>\n`],
  ])('%j keeps its text', (md, html) => {
    expect(render(md)).toBe(html);
  });

  // The marker used to be taken out of the code, and the copy button copied the altered text.
  it.each([
    [
      'a fence',
      '- [ ] a\n\n  ```\n  - [x] inside code\n  ```',
      '<pre><code>- [x] inside code\n</code></pre>',
    ],
    [
      'indented code',
      '- [ ] a\n\n        - [x] inside code',
      '<pre><code>  - [x] inside code\n</code></pre>',
    ],
    ['an HTML block', '- [ ] a\n\n  <div>\n  - [x] inside\n  </div>', '<div>\n- [x] inside\n</div>'],
  ])('keeps a marker inside %s under a task item', (_, md, code) => {
    const html = render(md);
    expect(html).toContain(`${M}a`);
    expect(html).toContain(code);
  });
});
