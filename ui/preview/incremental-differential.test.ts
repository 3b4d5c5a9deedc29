// @vitest-environment happy-dom
import { EditorState, type Transaction } from '@codemirror/state';
import { describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import { Logger } from '../core/logger';
import { pageRendererCode } from '../dialect/preview-chunk';
import { MathInlineParser } from '../dialect/math/math-inline';
import { changeDocs, lineChangesOf } from './line-changes';
import { editorChange } from '../editor/source-editor';
import { PreviewPane } from './preview-pane';
import { PreviewRenderer } from './preview-renderer';
import { PARTED_RENDER_CHARS } from './renderer-code';
import { heldIdle } from './testing/held-idle';
import { testRenderers } from '../dialect/testing/preview-renderers';
import { seededRandom } from '../markdown/testing/random';

// Random documents and random edit bursts: after every accepted incremental update the mounted
// preview must equal a fresh full render of the same text. Setext underlines are left out for now:
// the full parse still lets a setext heading swallow lines that a fence or heading interrupts.
// Ordered lists too: after a thematic break, "2." starts a list in a slice but not in a full parse.

const PIECES = [
  'plain words here',
  'more *emphasis* and `code`',
  '# Title',
  '## Title',
  '# Other',
  // Headings whose slugs collide with each other's numbered forms.
  '## Title-1',
  '# Title 2',
  '> # Title',
  '- item one\n- item two',
  '> quoted line\n> more',
  '```js\nconst a = 1;\n```',
  '| a | b |\n|---|---|\n| 1 | 2 |',
  'see [^n] and [^m]',
  '[^n]: the note',
  '[^m]: other note',
  'a [link][r] here',
  '[r]: https://example.com',
  '***',
  '$$\nx^2\n$$',
  '$$ a',
  'zz $$',
  '%%%',
  '%%% note',
  'inline $a+b$ math',
  '<div>raw</div>',
  '<img src="a.png">\n<img src="b.png">',
  '> [!TIP]\n> tip text',
  '- [ ] task\n- [x] done',
  '```mermaid\ngraph TD\nA-->B\n```',
  '    indented code',
  'line one\nline two',
  '',
];
const CHARS = [
  'a',
  ' ',
  '\n',
  '#',
  '*',
  '`',
  '[',
  ']',
  '^',
  ':',
  '>',
  '|',
  '$',
  '\n\n',
  'x',
  '$$',
  '%%%',
  '-1',
];

const DEFINITION = /^\[\^?[a-z]+\]:/;

const normalise = (html: string) =>
  html.replace(/\s+data-hash="[^"]*"/g, '').replace(/dreva-(tabs|collapse)-\d+/g, 'dreva-$1-N');

const renderer = testRenderers();

function randomDoc(next: () => number): string {
  const n = 3 + Math.floor(next() * 10);
  const parts: string[] = [];
  for (let i = 0; i < n; i++) parts.push(PIECES[Math.floor(next() * PIECES.length)]);
  return parts.join(next() < 0.8 ? '\n\n' : '\n');
}

function randomEdit(state: EditorState, next: () => number): Transaction {
  const len = state.doc.length;
  const at = Math.floor(next() * (len + 1));
  const roll = next();
  if (roll < 0.35)
    return state.update({ changes: { from: at, insert: CHARS[Math.floor(next() * CHARS.length)] } });
  if (roll < 0.55 && len > 0) {
    const to = Math.min(len, at + 1 + Math.floor(next() * 6));
    return state.update({ changes: { from: Math.min(at, len - 1), to } });
  }
  if (roll < 0.7) {
    // Typing at the end of a footnote or link reference definition, or of the block after one.
    const defs: number[] = [];
    for (let n = 1; n <= state.doc.lines; n++) if (DEFINITION.test(state.doc.line(n).text)) defs.push(n);
    if (defs.length > 0) {
      const n = Math.min(state.doc.lines, defs[Math.floor(next() * defs.length)] + (next() < 0.3 ? 1 : 0));
      const insert = next() < 0.5 ? 'w' : CHARS[Math.floor(next() * CHARS.length)];
      return state.update({ changes: { from: state.doc.line(n).to, insert } });
    }
  }
  if (roll < 0.85) {
    const line = state.doc.lineAt(at);
    return state.update({
      changes: { from: line.from, insert: `${PIECES[Math.floor(next() * PIECES.length)]}\n` },
    });
  }
  const line = state.doc.lineAt(at);
  return state.update({ changes: { from: line.from, to: Math.min(len, line.to + 1) } });
}

describe('incremental preview against a full render', () => {
  it('agrees after every edit of random documents', () => {
    const fresh = renderer();
    let accepted = 0;
    for (let seed = 1; seed <= 120; seed++) {
      const next = seededRandom(seed);
      const live = renderer();
      // Both renderers share the page: the fresh one is mounted in a second body child.
      document.body.appendChild(fresh.mount);
      let state = EditorState.create({ doc: randomDoc(next) });
      live.r.render(state.doc.toString());
      for (let step = 0; step < 12; step++) {
        const burst: Transaction[] = [];
        const count = 1 + Math.floor(next() * 3);
        for (let k = 0; k < count; k++) {
          const tr = randomEdit(state, next);
          burst.push(tr);
          state = tr.state;
        }
        const text = state.doc.toString();
        // The lines come from the editor's documents, as the pane gives them.
        const result = live.r.render(text, lineChangesOf(burst), changeDocs(burst));
        if (result.partial) accepted++;
        fresh.r.resetSession();
        fresh.mount.replaceChildren();
        fresh.r.renderFull(text);
        const got = normalise(live.mount.innerHTML);
        const want = normalise(fresh.mount.innerHTML);
        if (got !== want) {
          throw new Error(
            `seed ${seed} step ${step}\n--- text ---\n${text}\n--- incremental ---\n${got}\n--- full ---\n${want}`,
          );
        }
        expect(live.r.getMountedBlocks().length).toBe(live.mount.children.length);
      }
      live.r.destroy();
    }
    // The comparison means little unless most updates were really incremental.
    expect(accepted).toBeGreaterThan(300);
    // Over a thousand renders: 20 s alone, over 130 s on a loaded machine; the limit only catches a hang.
  }, 600_000);
});

// A stand-in engine that answers at once and counts its work.
function withMath() {
  const typeset = vi.fn((tex: string) => `<span class="katex">${tex.replace(/[<&]/g, '')}</span>`);
  const { mount, r } = renderer({ math: { renderToString: typeset } });
  return { mount, r, typeset };
}
// What the paragraphs hold: formulas (each in its wrapper) and the text between them.
const shown = (mount: Element) =>
  Array.from(mount.querySelectorAll('p')).flatMap((p) => Array.from(p.childNodes));
// Thousands of formulas go in in parts, a frame after another.
const typesetAll = (mount: Element) =>
  vi.waitFor(() => expect(mount.querySelectorAll('img.dreva-math-latex')).toHaveLength(0), {
    timeout: 120_000,
  });

describe('an edit in a paragraph of many typeset formulas', () => {
  const many = Array.from({ length: 60 }, (_, i) => `$x_{${i}}^2$`).join(' and ');
  // [name, text before, what is replaced (its first place), by what, nodes new in the paragraph,
  // formulas typeset anew]
  it.each([
    ['one formula retyped, the paragraph alone', many, 'x_{30}', 'y_{30}', 1, 1],
    ['one formula retyped, between other blocks', `# Top\n\n${many}\n\nBelow.`, 'x_{30}', 'y_{30}', 1, 1],
    ['text between two formulas', many, ' and $x_{31}', ' or $x_{31}', 1, 0],
    ['a formula added', many, '$x_{40}^2$', '$x_{40}^2$ and $z$', 2, 1],
    ['a formula taken out', many, ' and $x_{40}^2$', '', 0, 0],
    ['a formula at the start retyped', `${many}\n\nBelow.`, 'x_{0}', 'x_{00}', 1, 1],
    // The formula moves into a new element: its typeset form moves with it.
    ['a formula made emphasis', many, ' and $x_{20}^2$ and', ' and *$x_{20}^2$* and', 1, 0],
  ])(
    '%s keeps the other nodes and shows what a fresh render shows',
    async (_, before, find, put, added, typeset) => {
      const live = withMath();
      live.r.render(before);
      await typesetAll(live.mount);
      const old = new Set(shown(live.mount));
      const at = before.indexOf(find);
      const tr = EditorState.create({ doc: before }).update({
        changes: { from: at, to: at + find.length, insert: put },
      });
      const text = tr.state.doc.toString();
      live.typeset.mockClear();
      live.r.render(text, lineChangesOf([tr]), changeDocs([tr]));
      await typesetAll(live.mount);
      expect(shown(live.mount).filter((node) => !old.has(node))).toHaveLength(added);
      expect(live.typeset).toHaveBeenCalledTimes(typeset);
      const fresh = withMath();
      fresh.r.renderFull(text);
      await typesetAll(fresh.mount);
      expect(normalise(live.mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    },
  );
});

describe('an edit in a long paragraph of typeset formulas', () => {
  // Past the length whose inline parse is kept and the count of children an update keeps.
  const long = Array.from({ length: 2000 }, (_, i) => `$x_{${i}}^2$`).join(' and ');
  const other = Array.from({ length: 2000 }, (_, i) => `$y_{${i}}$`).join(' or ');
  // [name, text before, where the edit starts, how many characters it takes out, what it puts in,
  // whether the paragraph keeps its element and all but that many of its children (null: not kept,
  // and then every formula may be rendered again), formulas typeset anew]
  it.each([
    ['inside a formula', long, long.indexOf('x_{1000}') + 2, 0, 'y', 0, 1],
    ['inside a formula, between other blocks', `# Top\n\n${long}\n\nBelow.`, -1, 0, 'y', 0, 1],
    ['between two formulas', long, long.indexOf(' and $x_{1001}') + 1, 3, 'or', 0, 0],
    ['at the start', `${long}\n`, 0, 0, 'A ', 1, 0],
    ['at the end', long, long.length, 0, ' and $z$', 2, 1],
    ['a dollar that opens a formula', long, long.indexOf(' and $x_{1002}') + 2, 0, '$', null, null],
    ['a dollar that closes one', long, long.indexOf('$ and $x_{1003}'), 1, '', null, null],
    ['a backslash before a dollar', long, long.indexOf('$x_{1004}'), 0, '\\', null, null],
    ['a line break typed', long, long.indexOf(' and $x_{1005}'), 1, '\n', 0, 0],
    ['a blank line that splits it', long, long.indexOf(' and $x_{1006}'), 1, '\n\n', null, null],
    ['the blank line that joins two', `${long}\n\n${other}`, long.length, 2, ' ', null, null],
  ])('%s shows what a fresh render shows', async (_, before, from, cut, insert, changedChildren, typeset) => {
    const live = withMath();
    live.r.render(before);
    await typesetAll(live.mount);
    const paragraph = live.mount.querySelector('p:has(.dreva-math)')!;
    const children = new Set(paragraph.childNodes);
    const at = from >= 0 ? from : before.indexOf('x_{1000}') + 2;
    const tr = EditorState.create({ doc: before }).update({
      changes: { from: at, to: at + cut, insert },
    });
    const text = tr.state.doc.toString();
    live.typeset.mockClear();
    const rendered = vi.spyOn(MathInlineParser.prototype, 'render');
    live.r.render(text, lineChangesOf([tr]), changeDocs([tr]));
    const renders = rendered.mock.calls.length;
    rendered.mockRestore();
    await typesetAll(live.mount);
    if (changedChildren !== null) {
      expect(paragraph.isConnected).toBe(true);
      const fresh = Array.from(paragraph.childNodes).filter((node) => !children.has(node));
      expect(fresh).toHaveLength(changedChildren);
      // The formulas the edit left alone are neither rendered nor typeset again.
      expect(renders).toBeLessThan(4);
      expect(live.typeset).toHaveBeenCalledTimes(typeset!);
    }
    const fresh = withMath();
    fresh.r.renderFull(text);
    await typesetAll(fresh.mount);
    expect(normalise(live.mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
  });
});

describe('keystrokes in a long paragraph of reference links', () => {
  // Each child of the paragraphs as its kind and text: two trees that serialise alike can still
  // differ in how their text is split into nodes.
  const shape = (node: Node): string =>
    node.nodeType === Node.TEXT_NODE
      ? JSON.stringify(node.nodeValue)
      : `${node.nodeName}(${Array.from(node.childNodes, shape).join(',')})`;
  const paragraphs = (mount: Element) => Array.from(mount.querySelectorAll('p'), shape).join('\n');
  // Typed into the paragraph: text, brackets that make or break links, marks, raw HTML, breaks.
  const TYPED = [
    'x',
    ' ',
    '[',
    ']',
    '][r7]',
    '(',
    ')',
    '*',
    '`',
    '<b>',
    '</b>',
    '<!-- c -->',
    '\\',
    '!',
    '\n',
    '  \n',
    'r8',
  ];

  // The longest paragraph is long enough for its inline parse to keep the nodes around a key.
  it.each([
    [1, 400],
    [2, 400],
    [3, 400],
    [4, 400],
    [5, 1200],
  ])(
    'each shows what a fresh render shows, most keeping the paragraph (seed %i, %i lines)',
    (seed, lines) => {
      const next = seededRandom(seed);
      const refs = Array.from({ length: lines }, (_, i) => `See [l][r${i}].`).join('\n');
      const defs = Array.from({ length: lines }, (_, i) => `[r${i}]: https://e.com/${i}`).join('\n');
      let state = EditorState.create({ doc: `# Links\n\n${refs}\n\n${defs}\n` });
      const live = renderer();
      live.r.render(state.doc.toString());
      let kept = 0;
      for (let round = 0; round < 30; round++) {
        const end = state.doc.toString().indexOf('\n\n[r0]:');
        const at = 9 + Math.floor(next() * (end - 9));
        const before = new Set(
          Array.from(live.mount.querySelectorAll('p')).flatMap((p) => Array.from(p.childNodes)),
        );
        const tr =
          next() < 0.75
            ? state.update({ changes: { from: at, insert: TYPED[Math.floor(next() * TYPED.length)]! } })
            : state.update({ changes: { from: at, to: Math.min(end, at + 1 + Math.floor(next() * 8)) } });
        state = tr.state;
        const text = state.doc.toString();
        live.r.render(text, lineChangesOf([tr]), changeDocs([tr]));
        const fresh = renderer();
        document.body.appendChild(live.mount);
        fresh.r.renderFull(text);
        expect(normalise(live.mount.innerHTML), `seed ${seed}, round ${round}`).toBe(
          normalise(fresh.mount.innerHTML),
        );
        expect(paragraphs(live.mount), `seed ${seed}, round ${round}`).toBe(paragraphs(fresh.mount));
        const after = Array.from(live.mount.querySelectorAll('p')).flatMap((p) => Array.from(p.childNodes));
        if (after.filter((node) => before.has(node)).length > 0.9 * after.length) kept++;
      }
      // Most keystrokes change a few of the paragraph's children and keep the rest.
      expect(kept).toBeGreaterThan(20);
    },
  );
});

describe('a long paragraph whose references show links, text or neither', () => {
  // Kept reference links show what the definitions gave them when rendered: defined, undefined
  // (shown as text), unsafe (shown as their text alone), with marked-up link text, hard breaks.
  const line = (i: number) =>
    [`See [l][r${i}].`, `No [l][none${i}] here.`, `Bad [l][bad].`, `Em [*l*][r${i}].`, `Hard [l][r${i}]  `][
      i % 5
    ];
  const defs = (n: number) =>
    `${Array.from({ length: n }, (_, i) => `[r${i}]: https://e.com/${i}`).join('\n')}\n[bad]: javascript:x\n`;
  const paragraph = (n: number) => Array.from({ length: n }, (_, i) => line(i)).join('\n');

  it.each([
    // A key beside links of each kind.
    ['a key beside a defined link', (doc: string) => doc.indexOf('[r1000]') + 2, 'x'],
    ['a key in an undefined label', (doc: string) => doc.indexOf('none1001') + 2, 'x'],
    ['a key after an unsafe link', (doc: string) => doc.indexOf('Em [*l*][r1003]') - 2, 'x'],
    ['a key after a hard break', (doc: string) => doc.indexOf('Hard [l][r1004]') + 1, 'x'],
    // The paragraph starts with a definition of a label its kept links show: they link to it now.
    [
      'a definition typed at its start',
      (doc: string) => doc.indexOf('See [l][r0]'),
      '[r1500]: https://new.com\n',
    ],
    [
      'a definition of an undefined label',
      (doc: string) => doc.indexOf('See [l][r0]'),
      '[none1501]: https://n.com\n',
    ],
  ])('%s shows what a fresh render shows', (_name, where, typed) => {
    // Long enough for the inline parse to keep the nodes around the key.
    const doc = `# Links\n\n${paragraph(2000)}\n\n${defs(2000)}`;
    const live = renderer();
    live.r.render(doc);
    const at = where(doc);
    const tr = EditorState.create({ doc }).update({ changes: { from: at, insert: typed } });
    const text = tr.state.doc.toString();
    live.r.render(text, lineChangesOf([tr]), changeDocs([tr]));
    const fresh = renderer();
    document.body.appendChild(live.mount);
    fresh.r.renderFull(text);
    expect(normalise(live.mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
  });
});

describe('an unchanged line whose block changes kind', () => {
  // The line before decides whether a lone tag line is a block of HTML or a paragraph: the old
  // element shows the same source lines but is the wrong element.
  it.each([
    ['p\n\n- a\n\n <img src="a.png">\n', ' <img', '  x\n'],
    ['p\n\n> a\n\n<img src="a.png">\n', '<img', '  >  code\n'],
    ['p\n\nq\n\n<img src="a.png">\n', '<img', 'more\n'],
  ])('%j with a line put before the tag line', (before, needle, line) => {
    const live = renderer();
    live.r.render(before);
    const tr = EditorState.create({ doc: before }).update({
      changes: { from: before.indexOf(needle), insert: line },
    });
    const text = tr.state.doc.toString();
    live.r.render(text, lineChangesOf([tr]));
    const got = normalise(live.mount.innerHTML);
    const fresh = renderer();
    fresh.r.renderFull(text);
    expect(got).toBe(normalise(fresh.mount.innerHTML));
  });
});

describe('an edit below an opener that found no closer', () => {
  // The opener's line is a paragraph above the re-parsed lines; a closer typed far below makes it
  // a block over everything in between, which a partial update would never see.
  it.each([
    ['$$ a\n\nA\n\nzz\n\nC', 'zz', '$$', false],
    ['$$\n\nA\n\nB\n\nzz\n\nC', 'zz', 'zz $$', false],
    // A comment opener closes nothing above: the update stays partial.
    ['$$ a\n\nA\n\nzz\n\nC', 'zz', '%%%', true],
  ])('%j with %j typed as %j', (before, needle, typed, partial) => {
    const live = renderer();
    live.r.render(before);
    const at = before.indexOf(needle);
    const tr = EditorState.create({ doc: before }).update({
      changes: { from: at, to: at + needle.length, insert: typed },
    });
    const text = tr.state.doc.toString();
    const result = live.r.render(text, lineChangesOf([tr]));
    const fresh = renderer();
    fresh.r.renderFull(text);
    expect(normalise(live.mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    expect(result.partial).toBe(partial);
  });
});

describe('a closer typed keystroke by keystroke below an opener that found none', () => {
  // Each keystroke reads the edited lines from the editor; a parser that remembers its answers
  // per line list (where an opener's closer is) must not be handed the list before the edit.
  it.each([
    ['$$ a\n\nA\n\nB\n\nb\n\nc\n\nd', ['d', 'x'], ['b', ' $'], ['b $', '$']],
    ['$$\n\nA\n\nB\n\nb\n\nc\n\nd', ['d', 'x'], ['b', ' $'], ['b $', '$']],
    // The opener is typed as the last paragraph, then lines and the closer below it.
    ['A\n\nB\n\nC', ['C', '\n\n$$ a'], ['$$ a', '\n\nD\n\nE\n\nzz'], ['zz', ' $'], ['zz $', '$']],
  ])('%j typed into keystroke by keystroke', (start, ...typed) => {
    const live = renderer();
    live.r.render(start);
    let state = EditorState.create({ doc: start });
    for (const [after, insert] of typed) {
      const tr = state.update({
        changes: { from: state.doc.toString().indexOf(after) + after.length, insert },
      });
      state = tr.state;
      const text = state.doc.toString();
      live.r.render(text, lineChangesOf([tr]), changeDocs([tr]));
      const fresh = renderer();
      fresh.r.renderFull(text);
      expect(normalise(live.mount.innerHTML), text).toBe(normalise(fresh.mount.innerHTML));
    }
  });
});

describe('edits made while a long document is still being mounted in parts', () => {
  // A text past the length that the pane renders in parts, of the random pieces above.
  function longDoc(seed: number): string {
    const next = seededRandom(seed);
    const parts: string[] = [];
    for (let size = 0; size <= PARTED_RENDER_CHARS;) {
      const piece = randomDoc(next);
      parts.push(piece);
      size += piece.length + 2;
    }
    return parts.join('\n\n');
  }

  function pane() {
    document.body.innerHTML = '<div class="dreva-preview"><div class="dreva-render"></div></div>';
    const mount = document.querySelector('.dreva-render') as HTMLElement;
    const logger = new Logger();
    const bus = new EventBus(false, '', logger);
    const preview = new PreviewPane(mount, { getTheme: () => ({ isDark: false }) }, bus, logger, {
      rendererCode: pageRendererCode,
    });
    const rendered: boolean[] = [];
    bus.on('preview:rendered', (e) => rendered.push(e.partial));
    return { mount, bus, preview, rendered };
  }

  const until = async (done: () => boolean) => {
    while (!done()) await new Promise((wake) => setTimeout(wake, 5));
  };

  it.each([
    ['at the start', 0.02],
    ['in the middle', 0.5],
    ['near the end', 0.97],
  ])('an edit %s lands on the whole preview once it is built', async (_where, place) => {
    const { mount, bus, preview, rendered } = pane();
    let state = EditorState.create({ doc: longDoc(7) });
    bus.emit('editor:change', editorChange(state.doc));
    // The first render waits for a painted frame, and then mounts only the first part at once.
    expect(mount.firstElementChild).toBeNull();
    const parts = (preview as unknown as { renderer: PreviewRenderer }).renderer;
    await until(() => mount.firstElementChild !== null);
    expect(parts.isBuilding).toBe(true);
    // Whether the renderer was still mounting when the pane's debounce handed it the edits.
    const flushes: boolean[] = [];
    const inner = preview as unknown as { flushRender(): void };
    const flush = inner.flushRender.bind(preview);
    inner.flushRender = () => {
      flushes.push(parts.isBuilding);
      flush();
    };
    for (const insert of ['x', '\n\n# Title\n\n', 'x']) {
      const at = Math.floor(state.doc.length * place);
      const tr = state.update({ changes: { from: at, insert } });
      state = tr.state;
      bus.emit('editor:change', editorChange(state.doc, [tr]));
    }
    await until(() => rendered.length === 2);
    // One render for the whole text as it was, then one for the edits made meanwhile.
    expect(rendered[0]).toBe(false);
    expect(flushes[0]).toBe(true);
    expect(parts.isBuilding).toBe(false);
    const fresh = renderer();
    fresh.r.renderFull(state.doc.toString());
    expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    preview.destroy();
  });

  it('edits typed while the keys hold the build back land on the whole preview once they pause', async () => {
    const { mount, bus, preview, rendered } = pane();
    let state = EditorState.create({ doc: longDoc(11) });
    bus.emit('editor:change', editorChange(state.doc));
    const parts = (preview as unknown as { renderer: PreviewRenderer }).renderer;
    await until(() => mount.firstElementChild !== null);
    // A key every 25 ms, each typed at the middle and at the end: the rest of the build waits.
    for (let i = 0; i < 12; i++) {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'x' }));
      if (i === 0) expect(parts.isBuilding).toBe(true);
      for (const at of [Math.floor(state.doc.length / 2), state.doc.length]) {
        const tr = state.update({ changes: { from: at, insert: i % 4 === 3 ? '\n\n' : 'x' } });
        state = tr.state;
        bus.emit('editor:change', editorChange(state.doc, [tr]));
      }
      await new Promise((wake) => setTimeout(wake, 25));
    }
    await until(() => !parts.isBuilding && rendered.length === 2);
    const fresh = renderer();
    fresh.r.renderFull(state.doc.toString());
    expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    preview.destroy();
  });

  it('settling the pane while it builds shows the whole text with the edits made meanwhile', async () => {
    const { mount, bus, preview, rendered } = pane();
    let state = EditorState.create({ doc: longDoc(19) });
    bus.emit('editor:change', editorChange(state.doc));
    const parts = (preview as unknown as { renderer: PreviewRenderer }).renderer;
    await until(() => mount.firstElementChild !== null);
    expect(parts.isBuilding).toBe(true);
    const tr = state.update({ changes: { from: 0, insert: 'A [link][r] first.\n\n' } });
    state = tr.state;
    bus.emit('editor:change', editorChange(state.doc, [tr]));
    await preview.settle();
    expect(parts.isBuilding).toBe(false);
    expect(rendered).toHaveLength(2);
    const fresh = renderer();
    fresh.r.renderFull(state.doc.toString());
    expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    preview.destroy();
  });

  it('the first lines go in a few blocks a slice while keys come, and the rest waits for a pause', () => {
    const runIdle = heldIdle();
    // A clock that moves a millisecond each time it is read: the parts and the slices end by it.
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => ++clock);
    try {
      const { mount, r } = renderer();
      const text = longDoc(29);
      r.renderInParts(text, (finish) => finish());
      // A key before each slice: the slices that put blocks in, with how many each put in.
      const added: number[] = [];
      for (;;) {
        window.dispatchEvent(new KeyboardEvent('keydown'));
        const before = mount.childElementCount;
        if (!runIdle()) break;
        if (mount.childElementCount > before) added.push(mount.childElementCount - before);
      }
      expect(added.length).toBeGreaterThan(1);
      expect(r.isBuilding).toBe(true);
      r.finishBuild();
      const fresh = renderer();
      fresh.r.renderFull(text);
      expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    } finally {
      vi.restoreAllMocks();
      vi.unstubAllGlobals();
    }
  });

  it('settling the pane before its first render has started shows the whole text', async () => {
    const { mount, bus, preview, rendered } = pane();
    const doc = EditorState.create({ doc: longDoc(23) }).doc;
    // The render waits for the frame after the text and for the code highlighter: nothing is shown.
    bus.emit('editor:change', editorChange(doc));
    expect(mount.firstElementChild).toBeNull();
    await preview.settle();
    const parts = (preview as unknown as { renderer: PreviewRenderer }).renderer;
    expect(parts.isBuilding).toBe(false);
    expect(rendered).toHaveLength(1);
    const fresh = renderer();
    fresh.r.renderFull(doc.toString());
    expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    preview.destroy();
  });

  // The long text followed by many notes: the notes list too is mounted in several parts.
  const NOTES = 1000;
  function withNotes(seed: number): string {
    const refs = Array.from({ length: NOTES }, (_, i) => `Note[^n${i}].`).join('\n\n');
    const defs = Array.from({ length: NOTES }, (_, i) => `[^n${i}]: Text ${i}.`).join('\n\n');
    return `${refs}\n\n${defs}\n\n${longDoc(seed)}\n`;
  }
  const notesList = (mount: Element) => mount.querySelector('.dreva-footnotes__list');

  it.each([
    [
      'only the first lines are shown, from a parse of their own',
      (mount: Element) => mount.firstElementChild !== null,
    ],
    [
      'the blocks after the first part are mounted',
      (mount: Element, first: number) =>
        first > 0 && notesList(mount) === null && mount.childElementCount > first,
    ],
    ['the notes list is half mounted', (mount: Element) => (notesList(mount)?.childElementCount ?? 0) > 0],
  ])('an edit rendered while %s lands on the whole preview', (_, reached) => {
    const runIdle = heldIdle();
    try {
      const { mount, r } = renderer();
      let state = EditorState.create({ doc: withNotes(13) });
      r.renderInParts(state.doc.toString(), (finish) => finish());
      // The whole parse's first part takes the place of the head's first block, whose note is
      // defined further down.
      const headFirst = mount.firstElementChild;
      let first = -1;
      while (!(r.isBuilding && reached(mount, first))) {
        expect(runIdle(), 'the build ended before the point of the edit').toBe(true);
        if (first < 0 && mount.firstElementChild !== headFirst) first = mount.childElementCount;
      }
      const note = state.doc.toString().indexOf(`[^n${NOTES >> 1}]: Text`) + 5;
      const tr = state.update({ changes: { from: note, insert: ' retyped' } });
      state = tr.state;
      r.render(state.doc.toString(), lineChangesOf([tr]), changeDocs([tr]));
      expect(r.isBuilding).toBe(false);
      const fresh = renderer();
      fresh.r.renderFull(state.doc.toString());
      expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it.each([
    [
      'a note defined further down',
      `${Array.from({ length: 40 }, (_, i) => `Note[^n${i}].`).join('\n\n')}\n\n`,
      '[^n0]: Defined late.',
    ],
    ['a link reference defined further down', 'A [link][far] here.\n\n', '[far]: https://example.com/far'],
    ['a paragraph the head cuts off', `${'a line of one paragraph\n'.repeat(400)}\n`, ''],
    ['a line longer than the head', `${'word '.repeat(20_000)}\n\n`, ''],
  ])('the first lines show before the rest is parsed and are put right once it is: %s', (_, top, bottom) => {
    const runIdle = heldIdle();
    try {
      const { mount, r } = renderer();
      const text = `${top}${longDoc(17)}\n\n${bottom}\n`;
      r.renderInParts(text, (finish) => finish());
      while (mount.firstElementChild === null) expect(runIdle()).toBe(true);
      expect(r.isBuilding).toBe(true);
      while (runIdle());
      expect(r.isBuilding).toBe(false);
      const fresh = renderer();
      fresh.r.renderFull(text);
      expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  // Notes of each kind after enough text to be rendered in parts; the notes are rendered and read
  // a few at a time, and one that does not read back as written sends the whole list the long way.
  it.each([
    ['plain notes', (i: number) => `Text ${i}.`],
    ['notes with quotes and ampersands', (i: number) => `"Text" & ${i}.`],
    ['a note with an unclosed tag', (i: number) => (i === 700 ? 'Text <b>bold' : `Text ${i}.`)],
    ['notes with a list and code', (i: number) => `Text ${i}.\n\n    - a\n    - \`b\``],
  ])('a long document with %s renders in parts as it renders at once', (_, note) => {
    const refs = Array.from({ length: NOTES }, (_, i) => `Note[^n${i}].`).join('\n\n');
    const defs = Array.from({ length: NOTES }, (_, i) => `[^n${i}]: ${note(i)}`).join('\n\n');
    const filler = 'Filler text of a paragraph. '.repeat(40);
    const text = `${refs}\n\n${Array(300).fill(filler).join('\n\n')}\n\n${defs}\n`;
    expect(text.length).toBeGreaterThan(PARTED_RENDER_CHARS);
    const { mount, r } = renderer();
    r.renderInParts(text, (finish) => finish());
    r.finishBuild();
    const fresh = renderer();
    fresh.r.renderFull(text);
    expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    const records = (x: PreviewRenderer) => x.getMountedBlocks().map((b) => b.renderedHtml);
    expect(records(r)).toEqual(records(fresh.r));
  });

  // The build hands its rendered notes to the session, which would otherwise render them again
  // while idle: a note retyped afterwards changes its own item and at most the neighbours its
  // slice parsed again.
  it.each([
    ['the first', 0],
    ['a middle', NOTES >> 1],
    ['the last', NOTES - 1],
  ])('after a render in parts, retyping %s note leaves the other notes alone', (_, k) => {
    const runIdle = heldIdle();
    try {
      const { mount, r } = renderer();
      let state = EditorState.create({ doc: withNotes(29) });
      r.renderInParts(state.doc.toString(), (finish) => finish());
      while (runIdle());
      expect(r.isBuilding).toBe(false);
      const items = [...notesList(mount)!.children];
      const contents = items.map((item) => item.firstChild);
      const note = `[^n${k}]: Text ${k}`;
      const at = state.doc.toString().indexOf(note) + note.length;
      const tr = state.update({ changes: { from: at, insert: ' retyped' } });
      state = tr.state;
      r.render(state.doc.toString(), lineChangesOf([tr]), changeDocs([tr]));
      const after = [...notesList(mount)!.children];
      expect(after.length).toBe(items.length);
      const changed = after.flatMap((item, i) =>
        item === items[i] && item.firstChild === contents[i] ? [] : [i],
      );
      expect(changed).toContain(k);
      expect(changed.every((i) => Math.abs(i - k) <= 1)).toBe(true);
      expect(after[k]!.textContent).toContain('retyped');
      const fresh = renderer();
      fresh.r.renderFull(state.doc.toString());
      expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('a render asked for directly mounts the rest first and then applies the edit', () => {
    const { mount, r } = renderer();
    let state = EditorState.create({ doc: longDoc(11) });
    let built = 0;
    r.renderInParts(state.doc.toString(), (finish) => {
      finish();
      built++;
    });
    expect(r.isBuilding).toBe(true);
    expect(mount.children.length).toBeLessThan(r.getMountedBlocks().length || Infinity);
    const tr = state.update({ changes: { from: Math.floor(state.doc.length / 2), insert: 'y' } });
    state = tr.state;
    r.render(state.doc.toString(), lineChangesOf([tr]), changeDocs([tr]));
    expect(built).toBe(1);
    const fresh = renderer();
    fresh.r.renderFull(state.doc.toString());
    expect(normalise(mount.innerHTML)).toBe(normalise(fresh.mount.innerHTML));
  });
});
