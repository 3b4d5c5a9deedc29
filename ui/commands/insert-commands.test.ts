// @vitest-environment happy-dom
import { history, undo } from '@codemirror/commands';
import { describe, expect, it } from 'vitest';
import { EventBus } from '../core/event-bus';
import type { DialogRequest } from '../core/events';
import { ParserStore } from '../markdown/parser-store';
import { MarkdownTransformer } from '../markdown/transformer';
import { buildCodeFence, leadingInteger } from './code-block';
import { emojiCategories, emojiTable } from '../dialect/emoji-table';
import { buildTableMarkdown, renderTablePicker } from './table';
import { listLinkRefs, slugifyRefId } from './link-reference';
import { dialogRenderers, runEditorCommand } from './testing/run-command';
import { markedText, markedView } from './testing/marked-doc';
import { DEFAULT_TABLES } from '../dialect/tables';

/** A bus whose dialog host answers every request with `answer` (null cancels), recording the requests. */
function answeringBus(answer: Record<string, unknown> | null) {
  const bus = new EventBus();
  const requests: DialogRequest[] = [];
  bus.on('editor:dialog:open', (request) => {
    requests.push(request);
    bus.emit(
      'editor:dialog:result',
      answer ? { id: request.id, cancelled: false, data: answer } : { id: request.id, cancelled: true },
    );
  });
  return { bus, requests };
}

type Row = [string, string, Record<string, unknown> | null, string];

// (document with selection, command, dialog answer) -> document with selection.
const rows: Row[] = [
  ['abc‸', 'codeBlockBasic', { variant: 'basic', lang: 'sql', code: 'x' }, 'abc‸\n```sql\nx\n```\n'],
  // What the user typed in the code field is what goes in; the fence stays selected on a line of its own.
  [
    '⟨print(1)⟩',
    'codeBlockBasic',
    { variant: 'basic', lang: '', code: 'print(2)' },
    '⟨```\nprint(2)\n```\n⟩',
  ],
  [
    'abc ⟨sql⟩',
    'codeBlockBasic',
    { variant: 'basic', lang: 'sql', code: 'sql' },
    'abc \n⟨```sql\nsql\n```\n⟩',
  ],
  [
    '‸',
    'codeBlockTitle',
    { variant: 'title', lang: '', code: 'x', title: 'a.sql' },
    '‸``` title="a.sql"\nx\n```\n',
  ],
  [
    '‸',
    'codeBlockTitle',
    { variant: 'title', lang: 'ts', code: 'x', title: 'say "hi".ts' },
    '‸```ts title="say “hi”.ts"\nx\n```\n',
  ],
  [
    '‸',
    'codeBlockHighlight',
    { variant: 'highlight', lang: 'js', code: 'x', highlightLines: '2,4-6' },
    '‸```js{2,4-6}\nx\n```\n',
  ],
  [
    '‸',
    'codeBlockCollapse',
    { variant: 'collapse', lang: '', code: 'x', collapsedMaxLines: 5 },
    '‸``` :collapsed-lines=5\nx\n```\n',
  ],
  [
    '‸',
    'codeBlockBasic',
    { variant: 'basic', lang: 'md', code: '```\n😀\n````' },
    '‸`````md\n```\n😀\n````\n`````\n',
  ],
  ['‸', 'link', { text: '', url: 'https://a.b/c', title: 'T' }, '‸[https://a.b/c](https://a.b/c "T")'],
  ['⟨site⟩', 'link', { text: 'site', url: 'https://a.b/x y' }, '⟨[site](https://a.b/x%20y)⟩'],
  ['‸', 'link', null, '‸'],
  [
    '‸',
    'image',
    { text: 'logo', url: 'https://a.b/l.png', maxWidth: '50%' },
    '‸![logo](https://a.b/l.png){max-width=50%}',
  ],
  ['‸', 'image', { text: '', url: 'https://a.b/😀.png' }, '‸![](https://a.b/😀.png)'],
  ['⟨My Link⟩', 'linkReference', { text: 'My Link', refId: 'my-link' }, '⟨[My Link][my-link]⟩'],
  ['abc‸', 'linkRefDef', { label: 'a', url: 'https://a.b', title: 'T' }, 'abc‸\n\n[a]: https://a.b "T"\n'],
  ['‸', 'linkRefDef', { label: 'a', url: 'https://a.b' }, '‸[a]: https://a.b\n'],
  [
    'abc‸',
    'table',
    { rows: 3, cols: 4 },
    'abc\n\n| ‸  |   |   |   |\n| --- | --- | --- | --- |\n|   |   |   |   |\n\n',
  ],
  [
    '‸',
    'table',
    { rows: 0, cols: 99 },
    '\n| ‸  |' + '   |'.repeat(9) + '\n| ' + Array(10).fill('---').join(' | ') + ' |\n\n',
  ],
  [
    '⟨clip⟩',
    'video',
    { kind: 'video', label: 'clip', url: 'https://v/a b.mp4', poster: 'https://v/p.png', maxWidth: '80%' },
    '⟨!video[clip](https://v/a%20b.mp4){poster=https://v/p.png}\n⟩',
  ],
  [
    '‸',
    'iframe',
    { kind: 'iframe', label: '嵌入页', url: 'https://e/x', maxWidth: '80%' },
    '‸!iframe[嵌入页](https://e/x)\n',
  ],
  ['⟨new⟩', 'badge', { text: 'unused', variant: 'tip' }, '[⟨new⟩]{.note}'],
  ['‸', 'badge', { text: 'beta', variant: 'tip', position: 'top' }, '[⟨beta⟩]{.tip .top}'],
  ['‸', 'badge', { text: 'beta', variant: 'tip' }, '[⟨beta⟩]{.tip}'],
  ['abc‸', 'footnoteDef', { id: '1', content: 'text', mode: 'def' }, 'abc‸\n\n[^1]: text\n'],
  ['abc\n‸', 'footnoteDef', { id: '1', content: 'text', mode: 'def' }, 'abc\n‸\n[^1]: text\n'],
  ['abc\n\n‸', 'footnoteDef', { id: '1', content: 'text', mode: 'def' }, 'abc\n\n‸[^1]: text\n'],
  ['‸', 'footnoteDef', { id: '1', content: 'text', mode: 'def' }, '‸[^1]: text\n'],
  ['abc‸', 'footnoteBoth', { id: '1', content: 'text', mode: 'both' }, 'abc‸[^1]\n\n[^1]: text\n'],
  ['a⟨b⟩', 'footnoteRef', { id: 'n', mode: 'ref' }, 'a⟨[^n]⟩'],
  ['Done ‸', 'emoji', { code: ':tada:' }, 'Done ‸:tada:'],
  ['⟨word⟩', 'emoji', { code: ':tada:' }, '⟨:tada:⟩'],
];

describe('insert commands through their dialogs', () => {
  it.each(rows)('%j with %s answered %j', async (before, id, answer, after) => {
    const view = markedView(before);
    const { bus } = answeringBus(answer);
    const done = await runEditorCommand(view, id, undefined, { eventBus: bus });
    expect(done).toBe(answer !== null);
    expect(markedText(view)).toBe(after);
    view.destroy();
  });

  it('answer nothing and open no dialog without a bus', async () => {
    for (const id of ['link', 'table', 'video', 'footnoteRef', 'emoji', 'codeBlockBasic', 'linkReference']) {
      const view = markedView('ab‸');
      expect(await runEditorCommand(view, id)).toBe(false);
      expect(markedText(view)).toBe('ab‸');
      view.destroy();
    }
  });

  it('write at the selection of the moment the answer arrives', async () => {
    const view = markedView('one two‸');
    const bus = new EventBus();
    let request: DialogRequest | undefined;
    bus.on('editor:dialog:open', (r) => (request = r));
    const pending = runEditorCommand(view, 'link', undefined, { eventBus: bus });
    view.dispatch({ selection: { anchor: 0, head: 3 } });
    bus.emit('editor:dialog:result', {
      id: request!.id,
      cancelled: false,
      data: { text: 'x', url: 'https://h' },
    });
    expect(await pending).toBe(true);
    expect(markedText(view)).toBe('⟨[x](https://h)⟩ two');
    view.destroy();
  });

  it('write their answer as an undo step of its own, apart from the typing just before', async () => {
    const view = markedView('‸', [history()]);
    view.dispatch({ changes: { from: 0, insert: 'ab' }, selection: { anchor: 2 }, userEvent: 'input.type' });
    await runEditorCommand(view, 'link', undefined, { eventBus: answeringBus({ url: 'https://h' }).bus });
    expect(markedText(view)).toBe('ab‸[https://h](https://h)');
    undo(view);
    expect(view.state.doc.toString()).toBe('ab');
    view.destroy();
  });

  it('give the reference dialogs the definitions of the last parse', async () => {
    const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });
    const root = transformer.parse(
      '[Home]: https://h.example/home\n\n[Zed]: https://z\n\ntext[^n]\n\n[^n]: *a* note\n\n[^u]: unused\n',
    );
    const store = root.props?.store as ParserStore;
    expect(listLinkRefs(store)).toEqual([
      { id: 'home', href: 'https://h.example/home', title: '' },
      { id: 'zed', href: 'https://z', title: '' },
    ]);
    const { bus, requests } = answeringBus(null);
    const ctx = { eventBus: bus, getStore: () => store };
    await runEditorCommand(markedView('⟨home⟩'), 'linkReference', undefined, ctx);
    await runEditorCommand(markedView('⟨My Link⟩'), 'linkReference', undefined, ctx);
    await runEditorCommand(markedView('‸'), 'footnoteRef', undefined, ctx);
    await runEditorCommand(markedView('‸'), 'linkReference', undefined, { eventBus: bus });
    expect(requests.map((r) => r.props)).toEqual([
      { linkRefs: listLinkRefs(store), text: 'home', selectedRefId: 'home' },
      { linkRefs: listLinkRefs(store), text: 'My Link', customRefId: 'my-link' },
      // Only footnotes that are referenced are offered.
      { footnotes: [{ id: 'n', text: 'a note' }] },
      { linkRefs: [], text: '' },
    ]);
  });
});

describe('builders', () => {
  it.each([
    ['12', 12],
    ['12abc', 12],
    ['1.9', 1],
    [' +3 ', 3],
    ['0', 0],
    ['-3', -3],
    ['abc', Number.NaN],
    ['', Number.NaN],
  ])('leadingInteger(%j) is %d', (text, n) => expect(leadingInteger(text)).toBe(n));

  it.each([
    ['My Link', 'my-link'],
    [' a.b c ', 'ab-c'],
    ['中文', 'ref'],
  ])('slugifyRefId(%j) is %j', (text, slug) => expect(slugifyRefId(text)).toBe(slug));

  it('tables count the header and delimiter rows among the picked rows', () => {
    expect(buildTableMarkdown(1, 2)).toBe('\n|   |   |\n| --- | --- |\n\n');
    expect(buildTableMarkdown(2, 2)).toBe(buildTableMarkdown(1, 2));
    expect(
      buildTableMarkdown(10, 10)
        .split('\n')
        .filter((l) => l.startsWith('|')),
    ).toHaveLength(10);
  });

  it('the table picker shows the size of the cell the keyboard is on, and inserts that size', () => {
    const container = document.body.appendChild(document.createElement('div'));
    const submitted: unknown[] = [];
    const cleanup = renderTablePicker(
      container,
      {},
      { onSubmit: (d) => submitted.push(d), onCancel: () => {} },
    );
    const cell = container.querySelector<HTMLButtonElement>('[data-rows="3"][data-cols="4"]')!;
    cell.focus();
    const active = container.querySelectorAll('.dreva-dialog-grid-cell.is-active');
    expect([container.querySelector('.dreva-dialog-table-size')!.textContent, active.length]).toEqual([
      '3 × 4',
      12,
    ]);
    cell.click();
    expect(submitted).toEqual([{ rows: 3, cols: 4 }]);
    cleanup();
    container.remove();
  });

  it('a fence the code cannot close renders the whole code', () => {
    const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });
    const fence = buildCodeFence({ variant: 'basic', lang: '', code: 'a\n```\nb' });
    const html = transformer.render(transformer.parse(fence + 'after\n'));
    expect(html).toContain('a\n```\nb');
    expect(html).toMatch(/<p[^>]*>after<\/p>/);
  });

  it('a double quote in a code-block title reaches the rendered title whole', () => {
    const transformer = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      syntaxOptions: { code: { enhanced: true } },
    });
    const fence = buildCodeFence({ variant: 'title', lang: 'ts', code: 'x', title: 'say "hi".ts' });
    expect(transformer.render(transformer.parse(fence))).toContain('data-title="say “hi”.ts"');
  });
});

describe('dialogs', () => {
  function open(type: string, props: Record<string, unknown> = {}) {
    const container = document.createElement('div');
    document.body.append(container);
    const answers: unknown[] = [];
    const cleanup = dialogRenderers.get(type)!(container, props, {
      onSubmit: (data) => answers.push(data),
      onCancel: () => answers.push('cancelled'),
    });
    const form = container.querySelector('form');
    const set = (name: string, value: string) => {
      const control = container.querySelector<HTMLInputElement>(`[name="${name}"]`)!;
      control.value = value;
      control.dispatchEvent(new Event('change'));
    };
    const submit = () => form!.dispatchEvent(new Event('submit', { cancelable: true }));
    const message = () => container.querySelector('.dreva-dialog-yaml-error')!.textContent;
    return { container, answers, set, submit, message, cleanup: cleanup as () => void };
  }

  it('check the collapse count and keep a blank code open without a message', () => {
    const d = open('codeBlock', { variant: 'collapse', code: 'x' });
    d.set('collapsedMaxLines', '0');
    d.submit();
    expect(d.message()).toBe('请填写有效的最多展示行数（正整数）');
    d.set('collapsedMaxLines', '5x');
    d.submit();
    expect(d.answers).toEqual([{ variant: 'collapse', lang: '', code: 'x', collapsedMaxLines: 5 }]);
    const blank = open('codeBlock', { variant: 'basic', code: '   ' });
    blank.submit();
    expect(blank.answers).toEqual([]);
    expect(blank.message()).toBe('');
  });

  it('show and require the custom id only while "__NEW__" is chosen', () => {
    const d = open('linkReference', { linkRefs: [{ id: 'a', href: 'https://a', title: '' }], text: 't' });
    const custom = d.container.querySelector<HTMLInputElement>('[name="customRefId"]')!;
    expect(custom.closest('label')!.hidden).toBe(true);
    expect(custom.required).toBe(false);
    d.set('selectedRefId', '__NEW__');
    expect(custom.closest('label')!.hidden).toBe(false);
    expect(custom.required).toBe(true);
    d.set('customRefId', ' fresh ');
    d.submit();
    expect(d.answers).toEqual([{ text: 't', refId: 'fresh' }]);
  });

  it('offer existing footnote ids as suggestions', () => {
    const d = open('footnoteDef', { footnotes: [{ id: 'n', text: 'x'.repeat(40) }] });
    const list = d.container.querySelector('datalist#dreva-footnote-ids')!;
    expect(list.querySelector('option')!.textContent).toBe('x'.repeat(30) + '...');
    expect(d.container.querySelector('[name="id"]')!.getAttribute('list')).toBe('dreva-footnote-ids');
  });

  it('media dialogs name the kind when the title is left empty', () => {
    const d = open('media', { kind: 'audio' });
    expect(d.container.querySelector('[name="maxWidth"]')).toBeNull();
    d.set('url', 'https://a/b.mp3');
    d.submit();
    expect(d.answers).toEqual([{ kind: 'audio', label: '音频', url: 'https://a/b.mp3' }]);
  });

  describe('table picker', () => {
    const cell = (c: HTMLElement, r: number, col: number) =>
      c.querySelector<HTMLElement>(`[data-rows="${r}"][data-cols="${col}"]`)!;
    const mouse = (type: string, buttons: number, button = 0) =>
      new MouseEvent(type, { bubbles: true, buttons, button });

    it('submits once for a press, drag and release', () => {
      const d = open('table');
      cell(d.container, 1, 1).dispatchEvent(mouse('mousedown', 1));
      cell(d.container, 3, 4).dispatchEvent(mouse('mouseover', 1));
      window.dispatchEvent(mouse('mouseup', 0));
      cell(d.container, 3, 4).dispatchEvent(mouse('click', 0));
      expect(d.answers).toEqual([{ rows: 3, cols: 4 }]);
      expect(d.container.querySelector('.dreva-dialog-table-size')!.textContent).toBe('3 × 4');
      expect(d.container.querySelectorAll('.is-active')).toHaveLength(12);
    });

    it('picks nothing on hover without a press, and ends a drag released outside the window', () => {
      const d = open('table');
      cell(d.container, 5, 5).dispatchEvent(mouse('mouseover', 0));
      expect(d.container.querySelector('.dreva-dialog-table-size')!.textContent).toBe('1 × 1');
      cell(d.container, 2, 2).dispatchEvent(mouse('mousedown', 2, 2));
      cell(d.container, 6, 6).dispatchEvent(mouse('mouseover', 2));
      expect(d.container.querySelector('.dreva-dialog-table-size')!.textContent).toBe('1 × 1');
      cell(d.container, 2, 2).dispatchEvent(mouse('mousedown', 1));
      // The button came up outside the window: the next hover sees no pressed button.
      cell(d.container, 7, 7).dispatchEvent(mouse('mouseover', 0));
      cell(d.container, 8, 8).dispatchEvent(mouse('mouseover', 1));
      window.dispatchEvent(mouse('mouseup', 0));
      expect(d.container.querySelector('.dreva-dialog-table-size')!.textContent).toBe('2 × 2');
      expect(d.answers).toEqual([]);
    });

    it('releases its window listener on clean-up', () => {
      const d = open('table');
      cell(d.container, 2, 3).dispatchEvent(mouse('mousedown', 1));
      d.cleanup();
      window.dispatchEvent(mouse('mouseup', 0));
      expect(d.answers).toEqual([]);
      expect(d.container.children).toHaveLength(0);
    });
  });

  describe('emoji picker', () => {
    const codes = (c: HTMLElement) =>
      [...c.querySelectorAll<HTMLElement>('.dreva-emoji-item')].map((b) => b.title);

    it('lists every emoji of the table once, under its first code', () => {
      const listed = [...emojiCategories.values()].flat().filter((code) => emojiTable.has(code));
      expect(new Set(listed).size).toBe(listed.length);
      expect(new Set(listed.map((code) => emojiTable.get(code)))).toEqual(new Set(emojiTable.values()));
    });

    it('opens on the first tab, searches codes in order, and returns to a tab', () => {
      const d = open('emoji', { tables: { emojiTable, emojiCategories } });
      expect(d.container.querySelector('.dreva-emoji-tab.active')!.getAttribute('data-category')).toBe(
        'Smileys & Emotion',
      );
      expect(codes(d.container)).toHaveLength(166);
      expect(document.activeElement).toBe(d.container.querySelector('.dreva-emoji-search'));
      const search = d.container.querySelector<HTMLInputElement>('.dreva-emoji-search')!;
      search.value = '  CAT ';
      search.dispatchEvent(new Event('input'));
      const found = codes(d.container);
      expect(found).toHaveLength(14);
      expect(found.slice(0, 1)).toEqual([':smiley_cat:']);
      expect(found).toEqual(
        expect.arrayContaining([':cat:', ':cat2:', ':black_cat:', ':identification_card:']),
      );
      expect(d.container.querySelector('.dreva-emoji-tab.active')).toBeNull();
      search.value = 'zzzz';
      search.dispatchEvent(new Event('input'));
      expect(d.container.querySelector('.dreva-emoji-empty')!.textContent).toBe('无结果');
      d.container.querySelector<HTMLElement>('[data-category="Symbols"]')!.click();
      expect(search.value).toBe('');
      expect(codes(d.container)).toHaveLength(213);
      d.container.querySelector<HTMLElement>('.dreva-emoji-item')!.click();
      expect(d.answers).toHaveLength(1);
    });
  });
});
