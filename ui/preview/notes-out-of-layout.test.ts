// @vitest-environment happy-dom
import { EditorState } from '@codemirror/state';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EventBus } from '../core/event-bus';
import { Logger } from '../core/logger';
import { PREVIEW_DIALECT } from '../dialect/preview-dialect';
import { changeDocs, lineChangesOf } from './line-changes';
import { OffscreenBlocks } from './offscreen-blocks';
import { PreviewRenderer } from './preview-renderer';
import { PARTED_RENDER_CHARS } from './renderer-code';
import { heldIdle } from './testing/held-idle';

// A long document whose notes list is built in parts, in a scroller that keeps far blocks and far
// notes out of the layout as the program's does: after an edit, made while the list is still being
// built or once it is, the preview must give what a fresh full render of the text gives, the marks
// of what is out of the layout coming into neither the composed HTML nor the blocks' records.
// (Its own file: in happy-dom the mounts of a file's tests stay in the heap, and the differential
// suite's already fill most of a worker's.)

const NOTES = 1000;

// Long paragraphs make up most of the length: few nodes, so that the mounts stay small.
const PIECES = [
  (i: number) => `Paragraph ${i} with *emphasis*, \`code\` and ${'words '.repeat(400)}end.`,
  (i: number) => `## Section ${i}`,
  (i: number) => `- item ${i}\n- item ${i + 1}`,
  (i: number) => `> quoted ${i}\n> more`,
  (i: number) => `| a | b |\n|---|---|\n| ${i} | ${i + 1} |`,
  (i: number) => '```js\nconst a = ' + i + ';\n```',
];

// NOTES references, their definitions, then blocks enough for the text to be rendered in parts.
function withNotes(note = (i: number) => `Text ${i}.`): string {
  const refs = Array.from({ length: NOTES }, (_, i) => `Note[^n${i}].`).join('\n\n');
  const defs = Array.from({ length: NOTES }, (_, i) => `[^n${i}]: ${note(i)}`).join('\n\n');
  const rest: string[] = [];
  for (let i = 0, size = 0; size <= PARTED_RENDER_CHARS; i++) {
    const piece = PIECES[i % PIECES.length](i);
    rest.push(piece);
    size += piece.length + 2;
  }
  return `${refs}\n\n${defs}\n\n${rest.join('\n\n')}\n`;
}

const normalise = (html: string) =>
  html.replace(/\s+data-hash="[^"]*"/g, '').replace(/dreva-(tabs|collapse)-\d+/g, 'dreva-$1-N');

const notesList = (mount: Element) => mount.querySelector('.dreva-footnotes__list');

const made: { destroy(): void }[] = [];
afterEach(() => {
  for (const m of made.splice(0)) m.destroy();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

function newRenderer(mount: HTMLElement, bus = new EventBus(false, '', new Logger())) {
  const r = new PreviewRenderer({
    mount,
    scope: 'preview',
    dialect: PREVIEW_DIALECT,
    theme: { getTheme: () => ({ isDark: false }) },
    eventBus: bus,
    logger: new Logger(),
  });
  made.push(r);
  return r;
}

// A mount in a scroller that keeps far blocks and notes out of the layout, as the program's.
function keptOut() {
  // Made node by node: an element found by document.querySelector keeps, in happy-dom, its whole
  // tree alive once it has left the document, and each of these trees is large.
  document.body.replaceChildren();
  const scroller = document.createElement('div');
  scroller.className = 'dreva-preview';
  const mount = document.createElement('div');
  mount.className = 'dreva-render';
  scroller.appendChild(mount);
  document.body.appendChild(scroller);
  const bus = new EventBus(false, '', new Logger());
  const offscreen = new OffscreenBlocks(scroller, mount, bus);
  const r = newRenderer(mount, bus);
  made.unshift(offscreen);
  // What the pane does after each render: the far blocks and notes are put out of the layout.
  const shown = (result: { html: string; blocks: unknown }) => {
    bus.emit('preview:rendered', {
      markdown: '',
      html: '',
      ast: null,
      blocks: result.blocks as never,
      toc: [],
      partial: false,
      changedStartLines: [],
    });
    return result.html;
  };
  return { mount, r, offscreen, shown };
}

// A full render in a mount of its own beside the one under test.
function freshHtml(text: string): string {
  const mount = document.createElement('div');
  document.body.appendChild(mount);
  const html = newRenderer(mount).renderFull(text).html;
  mount.remove();
  return html;
}

describe('a long notes list kept out of the layout in part', () => {
  it.each([
    [
      'a key in a paragraph while the notes list is half mounted',
      'building',
      (t: string) => t.indexOf('Note[^n500]') + 1,
      'x',
    ],
    ['the first reference taken out, every note numbered again', 'built', () => 0, null],
    ['a reference put before the first, every note numbered again', 'built', () => 0, 'Note[^n999].\n\n'],
    ['a key in a note, numbers kept', 'built', (t: string) => t.indexOf('[^n700]: Text') + 10, 'x'],
    [
      'a definition taken out, the notes after it numbered again',
      'built',
      (t: string) => t.indexOf('[^n300]: Text'),
      null,
    ],
    ['a key in a far block after the notes', 'built', (t: string) => t.indexOf('Paragraph 300 ') + 3, 'x'],
  ])('%s gives what a full render gives', (_, when, at, insert) => {
    const runIdle = heldIdle();
    // Every step outlasts its slice: a slice takes one step, and the edit comes between two.
    let now = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => (now += 50));
    const { mount, r, offscreen, shown } = keptOut();
    let state = EditorState.create({ doc: withNotes() });
    // The result's HTML is read once the build is over: far notes follow the first view.
    const built: { result?: { html: string; blocks: unknown } } = {};
    r.renderInParts(state.doc.toString(), (finish) => {
      built.result = finish();
      shown({ html: '', blocks: built.result.blocks });
    });
    while (r.isBuilding && !(when === 'building' && (notesList(mount)?.childElementCount ?? 0) > 0))
      expect(runIdle(), 'the build ended before the point of the edit').toBe(true);
    if (when === 'built') {
      expect(r.isBuilding).toBe(false);
      expect(normalise(built.result!.html)).toBe(normalise(freshHtml(state.doc.toString())));
      // Far blocks and the far items of the held notes list are marked out of the layout.
      expect(offscreen.isActive).toBe(true);
      expect(mount.querySelectorAll(':scope > [data-dreva-offscreen]').length).toBeGreaterThan(0);
      expect(notesList(mount)?.querySelectorAll(':scope > [data-dreva-offscreen]').length).toBeGreaterThan(
        NOTES / 2,
      );
    } else expect(r.isBuilding).toBe(true);
    const from = at(state.doc.toString());
    expect(from).toBeGreaterThanOrEqual(0);
    // Without an insert, the line at FROM (a reference or a definition) goes.
    const to = insert === null ? state.doc.lineAt(from).to : from;
    const tr = state.update({ changes: { from, to, insert: insert ?? '' } });
    state = tr.state;
    const html = shown(r.render(state.doc.toString(), lineChangesOf([tr]), changeDocs([tr])));
    expect(r.isBuilding).toBe(false);
    expect(normalise(html)).toBe(normalise(freshHtml(state.doc.toString())));
    // The blocks' records hold no marks either: a second edit elsewhere still matches.
    const again = state.update({ changes: { from: 0, insert: 'y' } });
    state = again.state;
    const next = shown(r.render(state.doc.toString(), lineChangesOf([again]), changeDocs([again])));
    expect(normalise(next)).toBe(normalise(freshHtml(state.doc.toString())));
  });
});

describe('a notes list far down', () => {
  it.each([
    ['that read back as written', (i: number) => `Text ${i}.`],
    [
      'one of which does not read back as written',
      (i: number) => (i === 700 ? 'Text <b>bold' : `Text ${i}.`),
    ],
  ])('with notes %s follows the first view and ends as a full render', (_, note) => {
    const runIdle = heldIdle();
    const { mount, r } = keptOut();
    const text = withNotes(note);
    const seen: { firstView?: { html: string }; items?: number } = {};
    r.renderInParts(text, (finish) => {
      seen.firstView = finish();
      seen.items = notesList(mount)?.childElementCount;
    });
    while (!seen.firstView) expect(runIdle(), 'the build ended without a first view').toBe(true);
    // The first view shows every block, the notes list still empty; its notes come later.
    expect(seen.items).toBe(0);
    expect(r.isBuilding).toBe(true);
    let called = 0;
    r.whenBuilt(() => called++);
    while (runIdle());
    expect(r.isBuilding).toBe(false);
    expect(called).toBe(1);
    expect(normalise(seen.firstView.html)).toBe(normalise(freshHtml(text)));
    const records = (x: PreviewRenderer) => x.getMountedBlocks().map((b) => normalise(b.renderedHtml));
    const fresh = document.createElement('div');
    document.body.appendChild(fresh);
    const other = newRenderer(fresh);
    other.renderFull(text);
    expect(records(r)).toEqual(records(other));
  });
});
