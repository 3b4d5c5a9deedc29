// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import type { BusEvents, TocItem } from '../core/events';
import { Sidebar, tocIndent, type FileItem, type FileListing, type SidebarOptions } from './sidebar';

const files: FileItem[] = [
  { id: '/w/a.md', title: 'a.md', updateTime: '2026-01-01', summary: 'first' },
  // Paths are outside input: quotes and markup must stay text and never reach a selector.
  { id: '/w/"b"]<i>.md', title: '<i>b</i>.md', updateTime: '', summary: '<b>x</b>' },
  { id: '/w/report\u202efdp.md', title: 'report\u202efdp.md', updateTime: '', summary: '' },
];
const listing: FileListing = { items: files, unreadable: [] };

// Every attribute value under an element, which a stylesheet's selectors can match.
const attributeValues = (root: Element) =>
  [root, ...root.querySelectorAll('*')].flatMap((el) => [...el.attributes].map((a) => a.value));

function settle() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

function setup(options: SidebarOptions = {}) {
  const mount = document.body.appendChild(document.createElement('div'));
  mount.className = 'dreva-sidebar';
  mount.append(document.createElement('span'));
  const bus = new EventBus();
  const sidebar = new Sidebar(mount, bus, { afterFrame: (run) => run(), ...options });
  const q = (s: string) => mount.querySelector<HTMLElement>(s);
  const shown = (s: string) => q(s)!.style.display !== 'none';
  const entries = () => [...mount.querySelectorAll<HTMLElement>('.dreva-file-item')];
  const render = (toc: TocItem[]) =>
    bus.emit('preview:rendered', { toc } as unknown as BusEvents['preview:rendered']);
  return { mount, bus, sidebar, q, shown, entries, render };
}

afterEach(() => document.body.replaceChildren());

describe('Sidebar', () => {
  it('without a file source: no tab row, the outline shown, no loading text', () => {
    const s = setup();
    expect(s.q('.dreva-sidebar-tabs')).toBeNull();
    expect(s.mount.querySelector('span')).toBeNull();
    expect(s.shown('.dreva-sidebar-toc')).toBe(true);
    expect(s.shown('.dreva-sidebar-file')).toBe(false);
    expect(s.q('.dreva-sidebar-loading')).toBeNull();
    expect(s.q('.dreva-sidebar-toc')!.childElementCount).toBe(0);
  });

  it('lists the files as plain text under the file tab, after a loading line', async () => {
    const s = setup({ fetchFiles: () => Promise.resolve(listing) });
    const tabs = [...s.mount.querySelectorAll('.dreva-sidebar-tab')];
    expect(tabs.map((t) => [t.textContent, t.classList.contains('is-active')])).toEqual([
      ['文件', true],
      ['大纲', false],
    ]);
    expect(s.q('.dreva-sidebar-loading')!.textContent).toBe('加载中...');
    await settle();
    expect(s.entries()).toHaveLength(files.length);
    const values = attributeValues(s.mount);
    for (const file of files) expect(values.filter((v) => v.includes(file.id.slice(3)))).toEqual([]);
    const second = s.entries()[1]!;
    expect(second.querySelector('i, b')).toBeNull();
    expect(
      ['.dreva-file-top .dreva-file-title', '.dreva-file-top .dreva-file-time', '.dreva-file-summary'].map(
        (sel) => second.querySelector(sel)!.textContent,
      ),
    ).toEqual(['<i>b</i>.md', '', '<b>x</b>']);
    // An override in a name is shown written out, not applied.
    expect(s.entries()[2]!.querySelector('.dreva-file-title')!.textContent).toBe('report\\u202Efdp.md');
  });

  it.each([
    ['an empty list leaves the panel empty', () => Promise.resolve({ items: [], unreadable: [] }), ''],
    [
      'folders that could not be read are named, as text',
      () => Promise.resolve({ items: [], unreadable: ['a/<b>', 'c\u202e'] }),
      '无法读取的文件夹：a/<b>、c\\u202E',
    ],
    ['a rejected list shows the failure', () => Promise.reject(new Error('x')), '加载失败'],
    [
      'a throwing source shows the failure',
      () => {
        throw new Error('x');
      },
      '加载失败',
    ],
  ])('%s', async (_name, fetchFiles, text) => {
    const s = setup({ fetchFiles: fetchFiles as () => Promise<FileListing> });
    await settle();
    expect(s.q('.dreva-sidebar-file')!.textContent).toBe(text);
    (s.mount.querySelectorAll('.dreva-sidebar-tab')[1] as HTMLElement).click();
    expect(s.shown('.dreva-sidebar-toc')).toBe(true);
    expect(s.shown('.dreva-sidebar-file')).toBe(false);
  });

  it('the line naming unreadable folders stands above the entries and takes no part in the marks', async () => {
    const s = setup({ fetchFiles: () => Promise.resolve({ items: files, unreadable: ['locked'] }) });
    s.sidebar.setActiveFile(files[0]!.id);
    await settle();
    const panel = s.q('.dreva-sidebar-file')!;
    expect(panel.firstElementChild!.className).toBe('dreva-sidebar-unreadable');
    expect(panel.firstElementChild!.textContent).toBe('无法读取的文件夹：locked');
    expect(s.entries().map((e) => e.classList.contains('is-active'))).toEqual([true, false, false]);
    panel.firstElementChild!.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(s.sidebar.getActiveFile()).toBe(files[0]!.id);
  });

  it('a file marked before the list arrives is marked when it is drawn; marks compare the whole id', async () => {
    const s = setup({ fetchFiles: () => Promise.resolve(listing) });
    s.sidebar.setActiveFile(files[1]!.id);
    await settle();
    expect(s.entries().map((e) => e.classList.contains('is-active'))).toEqual([false, true, false]);
    s.sidebar.setActiveFile('/w/a');
    expect(s.entries().map((e) => e.classList.contains('is-active'))).toEqual([false, false, false]);
  });

  it.each<[string, () => unknown, boolean]>([
    ['a click answered with nothing', () => undefined, true],
    ['an open that succeeds', () => Promise.resolve(true), true],
    ['a declined discard question', () => false, false],
    ['an open that fails later', () => Promise.resolve(false), false],
    ['an open that rejects', () => Promise.reject(new Error('read')), false],
  ])('%s marks the clicked file only once it is open', async (_name, answer, marked) => {
    const onFileClick = vi.fn(answer);
    const s = setup({
      fetchFiles: () => Promise.resolve(listing),
      onFileClick: onFileClick as SidebarOptions['onFileClick'],
    });
    await settle();
    s.sidebar.setActiveFile(files[0]!.id);
    s.entries()[1]!.querySelector<HTMLElement>('.dreva-file-summary')!.click();
    await settle();
    expect(onFileClick).toHaveBeenCalledWith(files[1]!.id);
    expect(s.entries().map((e) => e.classList.contains('is-active'))).toEqual([!marked, marked, false]);
  });

  it('a late answer of an earlier click does not undo a newer mark', async () => {
    let resolveFirst: (v: boolean) => void = () => undefined;
    const answers = [new Promise<boolean>((r) => (resolveFirst = r)), Promise.resolve(true)];
    const s = setup({ fetchFiles: () => Promise.resolve(listing), onFileClick: () => answers.shift()! });
    await settle();
    s.entries()[0]!.click();
    s.entries()[1]!.click();
    await settle();
    resolveFirst(true);
    await settle();
    expect(s.sidebar.getActiveFile()).toBe(files[1]!.id);
  });

  it('the outline: flat entries padded by level, each click emits its id, "暂无大纲" when empty', () => {
    const s = setup();
    const clicks: string[] = [];
    s.bus.on('sidebar:toc-click', (e) => clicks.push(e.id));
    s.render([
      {
        level: 1,
        text: 'One <b>',
        id: 'one',
        children: [
          { level: 3, text: '\u2067Three\u2069 \u200f', id: 'three', children: [] },
          { level: 2, text: 'Two', id: '', children: [] },
        ],
      },
    ]);
    const items = [...s.mount.querySelectorAll<HTMLElement>('.dreva-toc-item')];
    expect(items.map((i) => [i.textContent, i.style.paddingLeft])).toEqual([
      ['One <b>', '16px'],
      ['\\u2067Three\\u2069 \\u200F', '40px'],
      ['Two', '28px'],
    ]);
    for (const item of items) item.click();
    expect(clicks).toEqual(['one', 'three', '']);
    s.render([]);
    expect(s.q('.dreva-sidebar-toc')!.textContent).toBe('暂无大纲');
    expect(s.q('.dreva-sidebar-empty')).not.toBeNull();
    s.sidebar.destroy();
    s.render([{ level: 6, text: 'Six', id: 's', children: [] }]);
    expect(s.q('.dreva-toc-item')).toBeNull();
  });

  it('a new outline keeps the entries of unchanged headings and shows what a fresh one would', () => {
    const s = setup();
    const clicks: string[] = [];
    s.bus.on('sidebar:toc-click', (e) => clicks.push(e.id));
    const flat = (rows: [number, string, string][]): TocItem[] =>
      rows.map(([level, text, id]) => ({ level, text, id, children: [] }));
    const shown = () =>
      [...s.mount.querySelectorAll<HTMLElement>('.dreva-toc-item')].map((el) => {
        el.click();
        return [el.textContent, el.style.paddingLeft, clicks.pop()];
      });
    const a: [number, string, string] = [1, 'A', 'a'];
    const b: [number, string, string] = [2, 'B', 'b'];
    const c: [number, string, string] = [2, 'C', 'c'];
    s.render(flat([a, b, c]));
    const [elA, , elC] = [...s.mount.querySelectorAll('.dreva-toc-item')];
    for (const rows of [
      [a, [2, 'Bx', 'bx'], c],
      [a, [3, 'Bx', 'bx'], c],
      [a, [2, 'New', 'new'], [3, 'Bx', 'bx'], c],
      [a, [3, 'Bx', 'bx'], c],
      [[1, 'A', 'a-1'], c],
      [a, b, c, c],
    ] as [number, string, string][][]) {
      s.render(flat(rows));
      expect(shown()).toEqual(rows.map(([level, text, id]) => [text, `${tocIndent(level)}px`, id]));
    }
    const now = [...s.mount.querySelectorAll('.dreva-toc-item')];
    expect([now[0], now[2]]).toEqual([elA, elC]);
  });

  it('shows a changed outline after the frame, the newest of those rendered before it', () => {
    const frames: (() => void)[] = [];
    const s = setup({ afterFrame: (run) => frames.push(run) });
    const row = (text: string): TocItem => ({ level: 1, text, id: text, children: [] });
    const texts = () => [...s.mount.querySelectorAll('.dreva-toc-item')].map((el) => el.textContent);
    // The first outline fills the panel at once.
    s.render([row('A')]);
    expect([texts(), frames.length]).toEqual([['A'], 0]);
    s.render([row('B')]);
    s.render([row('C')]);
    expect([texts(), frames.length]).toEqual([['A'], 1]);
    frames.shift()!();
    expect(texts()).toEqual(['C']);
    // Nothing is shown once the sidebar is gone.
    s.render([row('D')]);
    s.sidebar.destroy();
    frames.shift()!();
    expect(texts()).toEqual(['C']);
  });
  it('the keyboard reaches every file and outline entry: Enter or Space opens it, the arrows move along', async () => {
    const opened: string[] = [];
    const s = setup({
      fetchFiles: () => Promise.resolve(listing),
      onFileClick: (id) => void opened.push(id),
    });
    const clicks: string[] = [];
    s.bus.on('sidebar:toc-click', (e) => clicks.push(e.id));
    await settle();
    s.render([{ level: 1, text: 'A', id: 'a', children: [{ level: 2, text: 'B', id: 'b', children: [] }] }]);
    const toc = [...s.mount.querySelectorAll<HTMLElement>('.dreva-toc-item')];
    expect([...s.entries(), ...toc].map((el) => [el.tabIndex, el.getAttribute('role')])).toEqual(
      Array(5).fill([0, 'button']),
    );
    const key = (el: HTMLElement, k: string, init: KeyboardEventInit = {}) => {
      const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...init });
      el.dispatchEvent(event);
      return event.defaultPrevented;
    };
    s.entries()[0]!.focus();
    expect(key(s.entries()[0]!, 'ArrowDown')).toBe(true);
    expect(document.activeElement).toBe(s.entries()[1]);
    key(s.entries()[1]!, 'Enter');
    key(s.entries()[1]!, 'ArrowUp');
    expect(document.activeElement).toBe(s.entries()[0]);
    key(s.entries()[0]!, ' ');
    // Keys with a modifier, and keys on the text inside an entry, are the window's.
    expect(key(s.entries()[2]!, 'Enter', { ctrlKey: true })).toBe(false);
    expect(key(s.entries()[2]!.querySelector<HTMLElement>('.dreva-file-title')!, 'Enter')).toBe(false);
    expect(opened).toEqual([files[1]!.id, files[0]!.id]);
    key(toc[0]!, 'ArrowDown');
    expect(document.activeElement).toBe(toc[1]);
    key(toc[1]!, 'ArrowDown');
    expect(document.activeElement).toBe(toc[1]);
    key(toc[1]!, 'Enter');
    key(toc[0]!, ' ');
    expect(clicks).toEqual(['b', 'a']);
  });
});
