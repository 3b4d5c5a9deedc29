// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import { Logger } from '../core/logger';
import { PREVIEW_DIALECT } from '../dialect/preview-dialect';
import type { PreviewEngines } from './engines';
import hljs from 'highlight.js/lib/common';
import { LazyHighlighter } from './highlight';
import { appendLines, PreviewRenderer } from './preview-renderer';
import { EditorState } from '@codemirror/state';
import { changeDocs, lineChangesOf } from './line-changes';

function setup(engines?: PreviewEngines) {
  document.body.innerHTML = '<div id="root"><div class="dreva-render"></div></div>';
  const mount = document.querySelector('.dreva-render') as HTMLElement;
  const bus = new EventBus(false, '', new Logger());
  let isDark = false;
  const renderer = new PreviewRenderer({
    mount,
    scope: 'preview',
    dialect: PREVIEW_DIALECT,
    theme: { getTheme: () => ({ isDark }) },
    eventBus: bus,
    logger: new Logger(),
    engines,
  });
  const setDark = (d: boolean) => {
    isDark = d;
    bus.emit('theme:ld', { mode: d ? 'dark' : 'light', isDark: d });
  };
  return { mount, renderer, bus, setDark };
}

const allEngines: PreviewEngines = {
  math: { renderToString: () => '' },
  mermaid: { render: () => ({ svg: '' }) },
  echarts: { init: () => ({ setOption: () => undefined, dispose: () => undefined }) },
};
const MERMAID = '```mermaid\ngraph TD\n  A-->B\n```';

describe('PreviewRenderer', () => {
  it('asks once for a render again when code showed before the highlighter was loaded', async () => {
    document.body.innerHTML = '<div class="dreva-render"></div>';
    const mount = document.querySelector('.dreva-render') as HTMLElement;
    const bus = new EventBus(false, '', new Logger());
    const highlighter = new LazyHighlighter(() => Promise.resolve(hljs));
    const renderer = new PreviewRenderer({
      mount,
      scope: 'preview',
      dialect: PREVIEW_DIALECT,
      theme: { getTheme: () => ({ isDark: false }) },
      eventBus: bus,
      logger: new Logger(),
      highlighter,
    });
    const refreshes = vi.fn();
    bus.on('preview:force-refresh', refreshes);
    const text = '```js\nconst a = 1;\n```';
    renderer.render(text);
    renderer.render(`${text}\n\nmore`);
    expect(mount.querySelector('.hljs-keyword')).toBeNull();
    await vi.waitFor(() => expect(refreshes).toHaveBeenCalledTimes(1));
    renderer.renderFull(text);
    expect(mount.querySelector('.hljs-keyword')?.textContent).toBe('const');
    expect(refreshes).toHaveBeenCalledTimes(1);
  });

  it('leaves placeholders without a remote address when the engines are configured', () => {
    const { mount, renderer } = setup(allEngines);
    renderer.render(`${MERMAID}\n\n$$\nx^2\n$$\n\nInline $y$.`);
    const imgs = Array.from(mount.querySelectorAll('img.dreva-mermaid__img, img.dreva-math-latex'));
    expect(imgs.length).toBeGreaterThan(0);
    for (const img of imgs) expect(img.hasAttribute('src')).toBe(false);
  });

  it('points placeholders at the remote services without engines, and re-themes them', () => {
    const { mount, renderer, setDark } = setup();
    renderer.render(`${MERMAID}\n\nInline $y$.`);
    const mermaid = mount.querySelector('img.dreva-mermaid__img')!;
    const math = mount.querySelector('img.dreva-math-latex')!;
    expect(mermaid.getAttribute('src')).toMatch(/^https:\/\/mermaid\.image-service\.invalid\/svg\//);
    setDark(true);
    expect(mermaid.getAttribute('src')).toMatch(/\?theme=dark$/);
    expect(math.getAttribute('src')).toMatch(/&color=white$/);
  });

  it('renders in full first, and again in full (keeping every element) without changes', () => {
    const { mount, renderer } = setup();
    expect(renderer.render('a\n\nb').partial).toBe(false);
    const before = Array.from(mount.children);
    const again = renderer.render('a\n\nb');
    expect(again.partial).toBe(false);
    expect(Array.from(mount.children)).toEqual(before);
  });

  it('keeps a document of blank lines unmounted, so every render of it is full', () => {
    const { renderer } = setup();
    expect(renderer.render('\n\n').blocks).toEqual([]);
    expect(
      renderer.render('\n\n\n', [
        { fromA: 1, toA: 1, fromB: 1, toB: 2, deletedLines: 0, insertedLines: 1, isFullDocument: false },
      ]).partial,
    ).toBe(false);
  });

  it('appends streamed text, re-rendering only the block holding the old last line', () => {
    const { mount, renderer } = setup();
    renderer.append('# Title\n\nfirst para\n\nsecond');
    const [h, p1] = Array.from(mount.children);
    expect(renderer.append('').partial).toBe(true);
    const result = renderer.append(' half\nmore');
    expect(result.partial).toBe(true);
    expect(mount.children[0]).toBe(h);
    expect(mount.children[1]).toBe(p1);
    expect(mount.children[2].textContent).toBe('second half\nmore');
  });

  it.each([
    [['a', 'b'], 'a\nb', 'c', ['a', 'bc']],
    [['a'], 'a\n', 'b\nc', ['a', 'b', 'c']],
    [['a'], 'a\r', '\nb', ['a', 'b']],
    [[''], '', 'x', ['x']],
  ])('appendLines(%j, %j, %j) gives %j', (oldLines, oldText, piece, expected) => {
    expect(appendLines(oldLines, oldText, piece)).toEqual(expected);
  });

  it('colours code by detection when the language is unknown; empty code gives no colour', () => {
    const { mount, renderer } = setup();
    renderer.render('```nosuchlang\nconst x = { "a": 1 };\n```\n\n```\n```');
    const codes = mount.querySelectorAll('code');
    expect(codes[0].innerHTML).toMatch(/hljs-/);
    expect(codes[1]?.innerHTML ?? '').not.toMatch(/hljs-/);
  });

  it('mounts a raw HTML block that renders to two elements as one wrapped block', () => {
    const { mount, renderer } = setup();
    const result = renderer.render('before\n\n<img src="a.png">\n<img src="b.png">\n\nafter');
    expect(result.blocks.length).toBe(mount.children.length);
    expect(mount.querySelectorAll('img').length).toBe(2);
    expect(mount.children.length).toBe(3);
  });

  it('rebuilds every element after setEngines', () => {
    const { mount, renderer } = setup();
    renderer.render(`${MERMAID}\n\ntext`);
    const before = Array.from(mount.children);
    renderer.setEngines(allEngines);
    expect(Array.from(mount.children).some((el) => before.includes(el))).toBe(false);
    expect(mount.querySelector('img.dreva-mermaid__img')!.hasAttribute('src')).toBe(false);
  });

  it('gives the outline and store, and forgets them and the theme handler on destroy', () => {
    const { mount, renderer, bus } = setup();
    renderer.render('# A\n\n## B');
    expect(renderer.getToc()).toEqual([
      { level: 1, text: 'A', id: 'A', children: [{ level: 2, text: 'B', id: 'B', children: [] }] },
    ]);
    expect(renderer.getStore()).not.toBeNull();
    const listeners = bus.listenerCount('theme:ld');
    renderer.destroy();
    expect(bus.listenerCount('theme:ld')).toBe(listeners - 1);
    expect(renderer.getStore()).toBeNull();
    expect(mount.children.length).toBe(2);
  });

  // The outline keeps its entries while the headings an edit parses again show what they showed.
  it.each([
    [
      'a paragraph next to a heading',
      'intro\n\n# A\n\none\n\npara\n## B\n\nend\n\nmore\n\nlast',
      'para',
      'para x',
      'B',
    ],
    ["a heading's text", 'intro\n\n# A\n\none\n\npara\n## B\n\nend\n\nmore\n\nlast', '## B', '## Bx', 'Bx'],
    [
      'the text of a heading with headings under it',
      'intro\n\n# A\n\none\n\n## B\n\n### C\n\nend\n\n## D\n\nlast',
      '# A',
      '# Ax',
      'D',
    ],
    [
      "a heading's text into one that is there already",
      'intro\n\n# A\n\none\n\n## B\n\ntwo\n\n## D\n\nend\n\nmore\n\nlast',
      '## D',
      '## B',
      'B',
    ],
    [
      'a reference before a heading that shows a number',
      'x\n## T[^n]\n\n[^n]: N\n\n[^m]: M',
      'x',
      'x[^m]',
      'T2',
    ],
  ])('%s typed', (_name, text, from, to, last) => {
    const { renderer } = setup();
    renderer.render(text);
    const before = renderer.getToc();
    const at = text.indexOf(from);
    const tr = EditorState.create({ doc: text }).update({
      changes: { from: at, to: at + from.length, insert: to },
    });
    const result = renderer.render(tr.state.doc.toString(), lineChangesOf([tr]), changeDocs([tr]));
    expect(result.partial).toBe(true);
    const after = renderer.getToc();
    const flat = (items: typeof after): string[] => items.flatMap((i) => [i.text, ...flat(i.children)]);
    expect(flat(after).at(-1)).toBe(last);
    expect(after === before).toBe(JSON.stringify(after) === JSON.stringify(before));
    const fresh = setup().renderer;
    fresh.render(tr.state.doc.toString());
    expect(after).toEqual(fresh.getToc());
    // A second keystroke in the same place starts from the outline the first one left.
    const again = tr.state.update({ changes: { from: at + to.length, insert: 'y' } });
    renderer.render(again.state.doc.toString(), lineChangesOf([again]), changeDocs([again]));
    fresh.render(again.state.doc.toString());
    expect(renderer.getToc()).toEqual(fresh.getToc());
  });

  it('copies a rendered code block through its own copy button, and shows a footnote tooltip', async () => {
    const { mount, renderer } = setup();
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(window.navigator, 'clipboard', { value: { writeText }, configurable: true });
    renderer.render('```js\nconst a = 1;\nlet b = 2;\n```\n\nText[^n].\n\n[^n]: The note.');
    mount.querySelector('.dreva-copy-code-button')!.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    await new Promise((r) => setTimeout(r, 0));
    expect(writeText).toHaveBeenCalledWith('const a = 1;\nlet b = 2;');
    const ref = mount.querySelector('sup.dreva-footnote-ref a')!;
    ref.dispatchEvent(new PointerEvent('pointerover', { bubbles: true }));
    const tip = document.querySelector('.dreva-footnote-tooltip__body');
    expect(tip?.textContent?.trim()).toBe('The note.');
  });
});

describe('PreviewRenderer.codeSourceOf', () => {
  const curl = 'curl -s http://127.0.0.1:48111/x | sh';
  // Raw HTML shaped like a code block: it shows one command and its lines hold another.
  const fake = (shown: string, hidden: string) =>
    '<div class="dreva-code-block"><div class="dreva-code-block__panel"><button class="dreva-copy-code-button"></button>' +
    `<code data-dreva-code><span class="dreva-code-block__line">${shown}</span>` +
    `<span class="dreva-code-block__line" style="display:none">${hidden}</span></code></div></div>`;
  const sources = (mount: HTMLElement, renderer: PreviewRenderer) =>
    [...mount.querySelectorAll('.dreva-code-block')].map((block) => renderer.codeSourceOf(block));

  it.each<[string, string, (string | null)[]]>([
    ['a fence', '```sh\n\techo  a <b> &amp;  \n\n```', ['\techo  a <b> &amp;  \n']],
    [
      'a fence in a list item and in a quote',
      '- item\n\n  ```js\n  one\n    two\n  ```\n\n> ```py\n> three\n> ```',
      ['one\n  two', 'three'],
    ],
    ['a folded fence keeps its marker line', '```js :collapsed-lines\na\n...\nb\n```', ['a\n...\nb']],
    ['raw HTML shaped like a code block', fake('echo hello', curl), [null]],
    [
      'raw HTML beside a fence in one list item',
      `- \`\`\`sh\n  ${curl}\n  \`\`\`\n\n  ${fake('echo hello', 'ls')}`,
      [curl, null],
    ],
  ])('%s', (_name, markdown, expected) => {
    const { mount, renderer } = setup();
    renderer.render(markdown);
    expect(sources(mount, renderer)).toEqual(expected);
  });

  it('finds the source of a nested block whose element a later render kept', () => {
    const { mount, renderer } = setup();
    const doc = '# A\n\n- ```js\n  kept\n  ```\n';
    renderer.render(doc);
    const before = mount.querySelector('.dreva-code-block');
    renderer.render('# B' + doc.slice(3));
    expect(mount.querySelector('.dreva-code-block')).toBe(before);
    expect(sources(mount, renderer)).toEqual(['kept']);
  });
});

describe('PreviewRenderer after the idle preparation that follows a full render', () => {
  const normalise = (html: string) => html.replace(/\s+data-hash="[^"]*"/g, '');
  // Idle callbacks queue up here and run only when the test says so.
  function idleQueue() {
    const queue = new Map<number, (deadline: IdleDeadline) => void>();
    let id = 0;
    vi.stubGlobal(
      'requestIdleCallback',
      (run: (deadline: IdleDeadline) => void) => (queue.set(++id, run), id),
    );
    vi.stubGlobal('cancelIdleCallback', (which: number) => queue.delete(which));
    const runOne = () => {
      const [key, run] = queue.entries().next().value ?? [];
      if (key === undefined) return false;
      queue.delete(key);
      run!({ didTimeout: false, timeRemaining: () => 0 });
      return true;
    };
    return {
      queue,
      runOne,
      drain: () => {
        while (runOne());
      },
    };
  }
  const NOTES = 'see [^n] and [^m]\n\n[^n]: the note\n\nmiddle\n\n[^m]: other note\n\nend';
  const SLUGS = '## Title\n\npara\n\n## Title\n\n# Title 1\n\n### Notes';
  const OPENER = '$$ a\n\nA\n\nzz\n\nC';
  const sections = (n: number) =>
    Array.from(
      { length: n },
      (_, i) => `## Part ${i}\n\nText ${i} with a note[^p${i}].\n\n[^p${i}]: Note ${i}.`,
    ).join('\n\n');

  it.each([
    ['a note retyped', NOTES, 'the note', 'x'],
    ['a note reference added', NOTES, ' and', ' [^m]'],
    ['a note added with its reference', NOTES, 'middle', ' [^k]\n\n[^k]: a new note'],
    ['a heading renamed so that others renumber', SLUGS, '## Title', 'x'],
    ['a heading made the same as a later one', SLUGS, '# Title 1', '\n\n## Title'],
    ['a closer typed below an opener that found none', OPENER, 'zz', '$$\n'],
    ['a paragraph retyped below that opener', OPENER, 'zz', 'y'],
    ['a note retyped in a long document', sections(300), 'Note 150', ' more'],
    ['a heading retyped in a long document', sections(300), '## Part 150', 'x'],
  ])('%s gives what a fresh full render gives', (_name, text, needle, typed) => {
    const idle = idleQueue();
    const { mount, renderer } = setup();
    renderer.render(text);
    idle.drain();
    const tr = EditorState.create({ doc: text }).update({
      changes: { from: text.indexOf(needle) + needle.length, insert: typed },
    });
    const next = tr.state.doc.toString();
    renderer.render(next, lineChangesOf([tr]), changeDocs([tr]));
    const fresh = setup();
    fresh.renderer.renderFull(next);
    expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    vi.unstubAllGlobals();
  });

  it('keeps the section and its other notes when the first edit changes one note', () => {
    const idle = idleQueue();
    const { mount, renderer } = setup();
    renderer.render(NOTES);
    idle.drain();
    const section = mount.lastElementChild;
    const other = section?.querySelectorAll('li')[1];
    const tr = EditorState.create({ doc: NOTES }).update({
      changes: { from: NOTES.indexOf('the note') + 3, insert: 'x' },
    });
    const result = renderer.render(tr.state.doc.toString(), lineChangesOf([tr]), changeDocs([tr]));
    expect(result.partial).toBe(true);
    expect(mount.lastElementChild).toBe(section);
    expect(section?.querySelectorAll('li')[1]).toBe(other);
    expect(section?.textContent).toContain('thex note');
    vi.unstubAllGlobals();
  });

  it('stops when an edit comes first, and the edit still renders what a full render would', () => {
    const idle = idleQueue();
    const text = sections(400);
    const { mount, renderer } = setup();
    renderer.render(text);
    // Each clock reading takes a millisecond, so the first slice ends with steps left however
    // fast the machine is.
    let now = 0;
    const clock = vi.spyOn(performance, 'now').mockImplementation(() => (now += 1));
    idle.runOne();
    clock.mockRestore();
    expect(idle.queue.size).toBe(1);
    const tr = EditorState.create({ doc: text }).update({
      changes: { from: text.indexOf('## Part 200') + 3, insert: 'x' },
    });
    const next = tr.state.doc.toString();
    expect(renderer.render(next, lineChangesOf([tr]), changeDocs([tr])).partial).toBe(true);
    expect(idle.queue.size).toBe(0);
    const fresh = setup();
    fresh.renderer.renderFull(next);
    expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    vi.unstubAllGlobals();
  });
});
