// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import type { DialogRequest } from '../core/events';
import type { ParserStore } from '../markdown/parser-store';
import { MarkdownTransformer } from '../markdown/transformer';
import { buildCollapseSample } from './block-commands';
import { buildCardMarkdown, cardAttr, parseCount } from './card-commands';
import { stripMermaidFence, validateJsonText } from './diagram-commands';
import {
  dialogYaml,
  flattenFrontmatterPaths,
  listFrontmatterVars,
  validateFrontmatterYaml,
} from './front-matter';
import { dialogRenderers, editingRegistry, runEditorCommand } from './testing/run-command';
import { markedText, markedView } from './testing/marked-doc';
import { utcDate } from './timeline-commands';
import { DEFAULT_TABLES } from '../dialect/tables';

const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });
const render = (text: string) =>
  transformer.render(transformer.parse(text)).replace(/ data-hash="[^"]*"/g, '');

// The front-matter command loads its YAML parser before its dialog opens; the cases here that
// check the dialog alone need it as well.
beforeAll(() => dialogYaml.load());

describe('component commands', () => {
  // Each command in three places: an empty line, the end of a text line, a selection ending in a line feed.
  const expected: Record<string, [string, string, string]> = {
    alertNote: ['> [!NOTE]\n> ⟨提示内容⟩\n', 'abc\n> [!NOTE]\n> ⟨提示内容⟩\n', '⟨> [!NOTE]\n> a\n> b\n> \n⟩'],
    alertCaution: [
      '> [!CAUTION]\n> ⟨提示内容⟩\n',
      'abc\n> [!CAUTION]\n> ⟨提示内容⟩\n',
      '⟨> [!CAUTION]\n> a\n> b\n> \n⟩',
    ],
    containerInfo: [
      '::: info 信息\n⟨容器内容⟩\n:::\n',
      'abc\n::: info 信息\n⟨容器内容⟩\n:::\n',
      '⟨::: info 信息\na\nb\n\n:::\n⟩',
    ],
    containerCenter: [
      '::: center\n⟨容器内容⟩\n:::\n',
      'abc\n::: center\n⟨容器内容⟩\n:::\n',
      '⟨::: center\na\nb\n\n:::\n⟩',
    ],
    collapseExpand: [
      '‸' + buildCollapseSample('expand', '面板内容'),
      'abc‸\n' + buildCollapseSample('expand', '面板内容'),
      '⟨::: collapse expand\n@item 面板 A\na\nb\n\n@item:closed 面板 B\n面板内容\n:::\n⟩',
    ],
    collapseExpanded: [
      '‸::: collapse accordion\n@item:open 手风琴 A\n面板内容\n@item 手风琴 B\n面板内容\n:::\n',
      'abc‸\n' + buildCollapseSample('expanded', '面板内容'),
      '⟨' + buildCollapseSample('expanded', 'a\nb\n') + '⟩',
    ],
    tabs: [
      '‸::: tabs\n\n@tab:active 标签 1\n\n标签 1 内容\n\n@tab 标签 2\n\n标签 2 内容\n\n:::\n',
      'abc‸\n::: tabs\n\n@tab:active 标签 1\n\n标签 1 内容\n\n@tab 标签 2\n\n标签 2 内容\n\n:::\n',
      '⟨::: tabs\n\n@tab:active 标签 1\n\na\nb\n\n\n@tab 标签 2\n\n标签 2 内容\n\n:::\n⟩',
    ],
    steps: [
      '‸::: steps\n\n1. 步骤一\n\n   步骤 1 说明\n\n2. 步骤二\n\n   步骤 2 说明\n\n:::\n',
      'abc‸\n::: steps\n\n1. 步骤一\n\n   步骤 1 说明\n\n2. 步骤二\n\n   步骤 2 说明\n\n:::\n',
      '⟨::: steps\n\n1. 步骤一\n\n   a\n   b\n   \n\n2. 步骤二\n\n   步骤 2 说明\n\n:::\n⟩',
    ],
  };
  const places = ['‸', 'abc‸', '⟨a\nb\n⟩'];
  const rows = Object.entries(expected).flatMap(([id, results]) =>
    results.map((after, i) => [id, places[i]!, after] as const),
  );

  it.each(rows)('%s at %j', (id, before, after) => {
    const view = markedView(before);
    expect(runEditorCommand(view, id)).toBe(true);
    expect(markedText(view)).toBe(after);
    view.destroy();
  });

  it('every one of the twenty-one writes a block the preview reads as its component', () => {
    const ids = [...editingRegistry.commands.keys()].filter((id) =>
      /^(alert|container|collapse)|^tabs$|^steps$/.test(id),
    );
    expect(ids).toHaveLength(21);
    for (const id of ids) {
      const view = markedView('abc‸');
      runEditorCommand(view, id);
      const html = render(view.state.doc.toString());
      expect(html, id).toMatch(/^<p>abc<\/p>\n<(div|blockquote|details|section)/);
      expect(html, id).not.toContain(':::');
      view.destroy();
    }
  });

  it('a selection inside a line moves into the component, which starts on a new line', () => {
    const view = markedView('ab⟨cd⟩');
    runEditorCommand(view, 'containerTip');
    expect(markedText(view)).toBe('ab⟨\n::: tip 提示\ncd\n:::\n⟩');
    view.destroy();
  });
});

describe('front matter', () => {
  it.each([
    ['   ', 'YAML 不能为空'],
    ['- a', '无效的 YAML 格式：根节点必须是键值对对象'],
    ['plain', '无效的 YAML 格式：根节点必须是键值对对象'],
    ['{}', null],
    ['a: 1', null],
    ['---\na: 1\n---', null],
  ])('validates %j', (text, message) => expect(validateFrontmatterYaml(text)).toBe(message));

  it('reports the YAML library message after the full-width colon', () => {
    expect(validateFrontmatterYaml('a: [1, 2')).toMatch(/^无效的 YAML 格式：.+/);
  });

  it('lists the leaf paths in collation order, none for an empty mapping', () => {
    const mapping = {
      title: 'x',
      author: { name: 'n', mail: 'm' },
      tags: ['a', 'b'],
      extra: {},
      B: 1,
      a: null,
    };
    expect(flattenFrontmatterPaths(mapping)).toEqual([
      'a',
      'author.mail',
      'author.name',
      'B',
      'tags',
      'title',
    ]);
  });

  const bus = (answer: Record<string, unknown>) => {
    const b = new EventBus();
    const requests: DialogRequest[] = [];
    b.on('editor:dialog:open', (r) => {
      requests.push(r);
      b.emit('editor:dialog:result', { id: r.id, cancelled: false, data: answer });
    });
    return { b, requests };
  };

  it.each([
    ['---\na: 1\n---\n\n\ntext‸', { yaml: 'a: 1' }, '‸---\na: 2\n---\n\ntext'],
    ['text‸', {}, '‸---\na: 2\n---\n\ntext'],
    // The preview takes "--- " as a fence and a "----" line as no fence: the command reads them alike.
    ['--- \na: 1\n---\nbody‸', { yaml: 'a: 1' }, '‸---\na: 2\n---\n\nbody'],
    ['---\na: 1\n----\nb: 2\n---\nbody‸', { yaml: 'a: 1\n----\nb: 2' }, '‸---\na: 2\n---\n\nbody'],
  ])('replaces the front matter of %j', async (before, props, after) => {
    const { b, requests } = bus({ yaml: 'a: 2' });
    const view = markedView(before);
    expect(await runEditorCommand(view, 'frontmatter', undefined, { eventBus: b })).toBe(true);
    expect(requests[0]!.props).toEqual(props);
    expect(markedText(view)).toBe(after);
    view.destroy();
  });

  it('offers the paths of the last parse and writes the chosen one', async () => {
    const root = transformer.parse('---\ntitle: T\nauthor:\n  name: N\n---\n\nx\n');
    const store = root.props?.store as ParserStore;
    expect(listFrontmatterVars(store)).toEqual(['author.name', 'title']);
    for (const [selection, key] of [
      ['author.name', 'selectedVar'],
      ['foo', 'customVar'],
    ]) {
      const { b, requests } = bus({ path: 'author.name' });
      const view = markedView(`⟨${selection}⟩`);
      await runEditorCommand(view, 'frontmatterVar', undefined, { eventBus: b, getStore: () => store });
      expect(requests[0]!.props).toEqual({ frontmatterVars: ['author.name', 'title'], [key!]: selection });
      expect(markedText(view)).toBe('⟨[[author.name]]⟩');
      view.destroy();
    }
  });

  it('the YAML dialog strips pasted fences', () => {
    const container = document.createElement('div');
    const answers: unknown[] = [];
    dialogRenderers.get('frontmatter')!(
      container,
      {},
      { onSubmit: (d) => answers.push(d), onCancel: () => {} },
    );
    const area = container.querySelector('textarea')!;
    expect(area.value).toBe('title: 标题\ndescription: 描述\n');
    area.value = '---\na: 1\n---\n';
    container.querySelector('form')!.dispatchEvent(new Event('submit', { cancelable: true }));
    expect(answers).toEqual([{ yaml: 'a: 1' }]);
  });

  it('htmlAttr appends the list after the selection', () => {
    for (const before of ['word‸', '⟨word⟩']) {
      const view = markedView(before);
      runEditorCommand(view, 'htmlAttr');
      expect(markedText(view)).toBe('word{.⟨className⟩}');
      view.destroy();
    }
  });
});

describe('cards, fields and timelines', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    ['2', 5, 3, 2],
    ['2.5', 5, undefined, 2],
    ['16px', 5, undefined, 16],
    ['7', 2, 3, 3],
    ['0', 3, 3, 3],
    ['-4', 16, undefined, 16],
    ['abc', 2, 3, 2],
    ['400', 16, undefined, 400],
  ])('parseCount(%j, %d, %s) is %d', (text, fallback, max, n) =>
    expect(parseCount(text, fallback, max)).toBe(n),
  );

  it.each([
    ['title', 'Docs', ' title="Docs"'],
    ['title', '  ', ''],
    ['cols', 3, ' cols="3"'],
    ['title', 'say "hi" "x"', ' title="say “hi” “x”"'],
    ['link', 'https://a/?q="x"', ' link="https://a/?q=%22x%22"'],
  ])('cardAttr(%j, %j)', (key, value, text) => expect(cardAttr(key, value)).toBe(text));

  it('a quote in a card title shows in the rendered card, and the card stays whole', () => {
    const text = buildCardMarkdown({
      variant: 'image',
      image: 'https://i/a.png',
      title: 'A "quoted" title',
      author: 'Me',
    });
    const html = render(text);
    expect(html).toContain('A “quoted” title');
    expect(html).toContain('<span>Me</span>');
  });

  it.each([
    [
      { variant: 'link', title: 'Docs', link: 'https://d', content: '链接卡片描述' },
      '::: link-card Docs link="https://d"\n链接卡片描述\n:::\n',
    ],
    [
      { variant: 'image', image: 'https://i', title: 'T' },
      '::: image-card image="https://i" title="T"\n:::\n',
    ],
    [
      { variant: 'repo', repo: 'acme/tool', visibility: 'Public', content: 'd' },
      '::: repo-card acme/tool\nd\n:::\n',
    ],
    [
      { variant: 'repo', repo: 'acme/tool', visibility: 'Private', link: 'https://r', content: 'd' },
      '::: repo-card acme/tool visibility="Private" link="https://r"\nd\n:::\n',
    ],
    [
      { variant: 'grid', colsMode: 'uniform', colsUniform: 3 },
      ':::: card-grid cols="3"\n\n::: card 卡片 1\n内容\n:::\n\n::: card 卡片 2\n内容\n:::\n\n::::\n',
    ],
    [
      { variant: 'grid', colsMode: 'responsive', colsSm: 1, colsMd: 2, colsLg: 3 },
      ':::: card-grid cols="{ sm: 1, md: 2, lg: 3 }"\n\n::: card 卡片 1\n内容\n:::\n\n::: card 卡片 2\n内容\n:::\n\n::::\n',
    ],
    [
      { variant: 'masonry', cols: 3, gap: 24 },
      ':::: card-masonry cols="3" gap="24"\n\n::: card 卡片 1\n内容\n:::\n\n::: card 卡片 2\n内容\n:::\n\n::::\n',
    ],
  ])('buildCardMarkdown %j', (answer, text) => expect(buildCardMarkdown(answer)).toBe(text));

  it('writes the plain card and the field group without a dialog', () => {
    const card = markedView('⟨hello⟩');
    expect(runEditorCommand(card, 'card')).resolves.toBe(true);
    expect(markedText(card)).toBe('⟨::: card 卡片标题\nhello\n:::\n⟩');
    const group = markedView('‸');
    runEditorCommand(group, 'fieldGroup');
    expect(group.state.doc.toString()).toContain('@required\n字段说明\n:::');
  });

  it('the repository dialog checks the owner/repo form; an unknown card variant throws', () => {
    const container = document.createElement('div');
    const answers: unknown[] = [];
    dialogRenderers.get('card')!(
      container,
      { variant: 'repo' },
      { onSubmit: (d) => answers.push(d), onCancel: () => {} },
    );
    container.querySelector<HTMLInputElement>('[name="repo"]')!.value = 'acme';
    container.querySelector('form')!.dispatchEvent(new Event('submit', { cancelable: true }));
    expect(container.querySelector('.dreva-dialog-yaml-error')!.textContent).toBe('仓库格式须为 owner/repo');
    expect(answers).toEqual([]);
    expect(() =>
      dialogRenderers.get('card')!(container, { variant: 'basic' }, { onSubmit() {}, onCancel() {} }),
    ).toThrow('Unsupported card dialog variant: basic');
  });

  it.each([
    // 01:30 on 2 May east of UTC is still 1 May in UTC; 22:30 on 1 May west of UTC is 2 May.
    ['east of UTC', { y: 2024, m: 4, d: 2 }, '2024-05-01T17:30:00.000Z', '2024-05-01'],
    ['west of UTC', { y: 2024, m: 4, d: 1 }, '2024-05-02T03:30:00.000Z', '2024-05-02'],
  ])("takes today's date in UTC, not the local date (%s)", (_zone, local, iso, expected) => {
    const now = {
      getFullYear: () => local.y,
      getMonth: () => local.m,
      getDate: () => local.d,
      toISOString: () => iso,
    } as unknown as Date;
    expect(utcDate(now)).toBe(expected);
  });

  it("dates the timeline node dialog and the timeline container with today's UTC date", async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(Date.UTC(2024, 4, 1, 23, 30)));
    const container = document.createElement('div');
    dialogRenderers.get('timelineNode')!(container, {}, { onSubmit() {}, onCancel() {} });
    expect(container.querySelector<HTMLInputElement>('[name="time"]')!.value).toBe('2024-05-01');
    const eventBus = new EventBus();
    eventBus.on('editor:dialog:open', (r) =>
      eventBus.emit('editor:dialog:result', { id: r.id, cancelled: false, data: {} }),
    );
    const view = markedView('‸');
    await runEditorCommand(view, 'timelineContainer', undefined, { eventBus });
    expect(markedText(view)).toContain('- [2024-05-01:info] 里程碑节点');
    view.destroy();
  });
});

describe('diagrams and charts', () => {
  it.each([
    ['```mermaid\ngraph LR\nA-->B\n```', 'graph LR\nA-->B'],
    ['```mermaid max-width=5\ngraph LR\n```', 'max-width=5\ngraph LR'],
    ['```mermaid theme=x\ngraph LR\n```', 'theme=x\ngraph LR'],
    ['```mermaid\t \ngraph LR\n```', 'graph LR'],
    ['```mermaidx\ngraph LR\n```', '```mermaidx\ngraph LR'],
    ['~~~mermaid\ngraph LR', 'graph LR'],
    ['```mermaid\n```', ''],
    ['graph LR', 'graph LR'],
  ])('strips the pasted fence of %j', (text, source) => expect(stripMermaidFence(text)).toBe(source));

  it.each([
    ['[1, 2]', null],
    ['{"a": 1,}', '无效的 JSON 格式'],
    ["{'a': 1}", '无效的 JSON 格式'],
  ])('checks %j as JSON', (text, message) => expect(validateJsonText(text)).toBe(message));
});

describe('every dialog command', () => {
  const answers: Record<string, Record<string, unknown>> = {
    frontmatter: { yaml: 'a: 1' },
    frontmatterVar: { path: 'title' },
    linkCard: { variant: 'link', title: 'T', link: 'https://l', content: 'c' },
    imageCard: { variant: 'image', image: 'https://i', title: 'T' },
    repoCard: { variant: 'repo', repo: 'a/b', visibility: 'Public', content: 'c' },
    cardGrid: { variant: 'grid', colsMode: 'uniform', colsUniform: 2 },
    cardMasonry: { variant: 'masonry', cols: 3, gap: 16 },
    field: { name: 'id', fieldType: 'string', status: 'optional', description: '字段说明' },
    timelineContainer: { placement: 'right', lineStyle: 'dashed' },
    timelineNode: { title: 'T', time: '2024-01-01', type: 'success', content: 'a\nb' },
    mermaid: { source: 'graph LR' },
    echarts: { json: '[1, 2]', maxWidth: '80%' },
  };

  it.each(Object.keys(answers))(
    '%s writes nothing when cancelled, and at the new selection when answered',
    async (id) => {
      const cancelBus = new EventBus();
      cancelBus.on('editor:dialog:open', (r) =>
        cancelBus.emit('editor:dialog:result', { id: r.id, cancelled: true }),
      );
      const cancelled = markedView('ab‸');
      expect(await runEditorCommand(cancelled, id, undefined, { eventBus: cancelBus })).toBe(false);
      expect(markedText(cancelled)).toBe('ab‸');

      const b = new EventBus();
      let request: DialogRequest | undefined;
      b.on('editor:dialog:open', (r) => (request = r));
      const view = markedView('first\n\nsecond‸');
      const pending = runEditorCommand(view, id, undefined, { eventBus: b });
      view.dispatch({ selection: { anchor: 0 } });
      b.emit('editor:dialog:result', { id: request!.id, cancelled: false, data: answers[id] });
      expect(await pending).toBe(true);
      const text = view.state.doc.toString();
      expect(text.endsWith('second'), id).toBe(true);
      expect(text.length).toBeGreaterThan('first\n\nsecond'.length);
      view.destroy();
    },
  );

  it('timeline items and containers are written as the preview reads them', async () => {
    const b = new EventBus();
    let data: Record<string, unknown> = {};
    b.on('editor:dialog:open', (r) => b.emit('editor:dialog:result', { id: r.id, cancelled: false, data }));
    const view = markedView('‸');
    data = answers.timelineNode!;
    await runEditorCommand(view, 'timelineNode', undefined, { eventBus: b });
    expect(view.state.doc.toString()).toBe('- [2024-01-01:success] T\n  a\n  b\n');
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: '' } });
    data = { placement: '', lineStyle: '' };
    await runEditorCommand(view, 'timelineContainer', undefined, { eventBus: b });
    expect(view.state.doc.toString()).toMatch(/^::: timeline\n\n- \[\d{4}-\d\d-\d\d:info\] 里程碑节点\n/);
    view.destroy();
  });
});
