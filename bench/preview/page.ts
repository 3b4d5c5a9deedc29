// Bench page: keystrokes through the editor shell (the source editor wired to the preview pane on
// the bus), the rendered blocks flat and grouped, the editor alone beside bare CodeMirror, a full
// render and markdown-it rendering the same document, all in this one browser page.
import '../../ui/styles/index.css';
import { markdown } from '@codemirror/lang-markdown';
import { syntaxParserRunning } from '@codemirror/language';
import { EditorState, type Extension, type TransactionSpec } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import MarkdownIt from 'markdown-it';
import { EditorShell } from '../../ui/app/editor-shell';
import { syntaxOptionsOf } from '../../ui/app/desktop-app';
import { defaultSettings } from '../../ui/settings/settings-schema';
import { EventBus } from '../../ui/core/event-bus';
import { PREVIEW_DIALECT } from '../../ui/dialect/preview-dialect';
import { Logger } from '../../ui/core/logger';
import { MemoryStorage } from '../../ui/core/memory-storage';
import { editorMarkdown } from '../../ui/editor/grammar/editor-markdown';
import { markdownHtml } from '../../ui/editor/grammar/markdown-html';
import { SourceEditor } from '../../ui/editor/source-editor';
import { PreviewRenderer } from '../../ui/preview/preview-renderer';
import { COUNT_DELAY_MS } from '../../ui/workbench/statusbar';

/** Where a keystroke lands: the first line at or after the middle that matches. */
const EDIT_LINES: Record<string, RegExp> = {
  paragraph: /^Some \*prose\*/,
  heading: /^## Section /,
  footnote: /^\[\^[^\]]+\]: /,
  // A line break typed inside the paragraph: every later block moves by a line.
  enter: /^Some \*prose\*/,
};

interface Keystrokes {
  dispatchMs: number[];
  renderedMs: number[];
  frameMs: number[];
  afterRenderMs: number[];
  partial: boolean[];
  // Only in split rounds: the render's layout, forced at once, and the frame after it.
  layoutMs: number[];
  restMs: number[];
}

interface PaneInternals {
  flushRender(): void;
  scheduleRender: { cancel(): void };
}

const theme = { getTheme: () => ({ isDark: false }) };
const logger = new Logger(false);
const q = (selector: string) => document.querySelector<HTMLElement>(selector)!;
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// The rAF callback runs in the frame's rendering steps, after the editor's own measure callback;
// a task posted from it runs only once that frame's style, layout and paint are done. So the stamp
// is when the frame after the change has been painted.
function nextPaint(): Promise<number> {
  return new Promise((resolve) => {
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve(performance.now());
      };
      channel.port2.postMessage(null);
    });
  });
}

// Lets the editor's background parse, the status bar's count and any deferred preview work finish,
// so that no keystroke pays for the one before it.
async function settle(): Promise<void> {
  await sleep(COUNT_DELAY_MS + 50);
  await nextPaint();
}

function editOffset(view: EditorView, kind: string): number {
  const { doc } = view.state;
  const match = EDIT_LINES[kind]!;
  for (let n = Math.floor(doc.lines / 2); n <= doc.lines; n++) {
    const line = doc.line(n);
    if (match.test(line.text)) return line.from + Math.floor(line.length / 2);
  }
  throw new Error(`no ${kind} line after the middle`);
}

// Alternately types an "x" (or a line break) and deletes it again, so the document is the same
// every other round.
function keystroke(at: number, round: number, insert = 'x'): TransactionSpec {
  return round % 2 === 0
    ? { changes: { from: at, insert }, selection: { anchor: at + 1 }, userEvent: 'input.type' }
    : { changes: { from: at, to: at + 1 }, selection: { anchor: at }, userEvent: 'delete.backward' };
}

// Every figure is of a keystroke the editor draws: the edited line must be on screen. After the
// jump the editor's background parse has to reach the new viewport first; keystrokes before that
// pay for it, so typing starts once it is done (it always finishes: its time budget runs out).
async function placeCursor(view: EditorView, at: number): Promise<void> {
  view.focus();
  view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
  await settle();
  while (syntaxParserRunning(view)) await sleep(50);
  await settle();
  if (!view.visibleRanges.some((r) => r.from <= at && at <= r.to)) {
    throw new Error(`the edit at ${at} is out of view (${JSON.stringify(view.viewport)})`);
  }
}

let shell: EditorShell | null = null;
/** When the shell built last first rendered. */
let firstRenderAt = 0;

/** Builds the editor shell on a document, waits for its first render; the count of top-level blocks. */
async function openShell(text: string): Promise<number> {
  shell?.destroy();
  const root = q('#dreva-root');
  root.replaceChildren();
  const created = new EditorShell(root, {
    storage: new MemoryStorage(),
    toolbar: false,
    layout: 'split',
    editor: { value: text },
    // The program's render settings at their defaults (heading slugs, enhanced code).
    preview: {
      transformerEngineOptions: {
        syntaxOptions: syntaxOptionsOf((key) => defaultSettings[key as keyof typeof defaultSettings]),
      },
    },
  });
  shell = created;
  await new Promise<void>((resolve) => {
    const off = created.eventBus.on('preview:rendered', () => {
      off();
      firstRenderAt = performance.now();
      resolve();
    });
  });
  // The editor's parse of the text runs in the background after opening; typing starts later.
  await sleep(1000);
  await settle();
  return root.querySelector('.dreva-render')!.childElementCount;
}

/**
 * Times keystrokes of one kind in the open shell from the editor's dispatch. Split rounds force the
 * render's layout at once, to tell it from the rest of the frame; the other figures of such rounds
 * are not those of a keystroke.
 */
async function shellKeystrokes(kind: string, rounds: number, split = false): Promise<Keystrokes> {
  const { eventBus } = shell!;
  const view = shell!.editor.getView();
  const pane = shell!.preview as unknown as PaneInternals;
  const at = editOffset(view, kind);
  await placeCursor(view, at);
  const out: Keystrokes = {
    dispatchMs: [],
    renderedMs: [],
    frameMs: [],
    afterRenderMs: [],
    partial: [],
    layoutMs: [],
    restMs: [],
  };
  let rendered: number;
  let partial = false;
  const off = eventBus.on('preview:rendered', (e) => {
    rendered = performance.now();
    partial = e.partial;
  });
  for (let i = 0; i < rounds; i++) {
    rendered = 0;
    const start = performance.now();
    view.dispatch(keystroke(at, i, kind === 'enter' ? '\n' : 'x'));
    const dispatched = performance.now();
    // The pane's debounce is not part of the figure: render now, as its timer would.
    pane.scheduleRender.cancel();
    pane.flushRender();
    let laidOut = 0;
    if (split) {
      void document.body.offsetHeight;
      laidOut = performance.now();
    }
    const painted = await nextPaint();
    if (split) {
      out.layoutMs.push(laidOut - rendered);
      out.restMs.push(painted - laidOut);
    }
    out.dispatchMs.push(dispatched - start);
    out.renderedMs.push(rendered - start);
    out.frameMs.push(painted - start);
    out.afterRenderMs.push(painted - rendered);
    out.partial.push(partial && rendered > 0);
    await settle();
  }
  off();
  return out;
}

/** Times paragraph keystrokes in an editor alone: dispatch, and dispatch to the painted frame. */
async function editorAlone(
  text: string,
  rounds: number,
  make: (mount: HTMLElement) => { view: EditorView; destroy(): void },
): Promise<Pick<Keystrokes, 'dispatchMs' | 'frameMs'>> {
  // A fresh mount each time: the source editor marks its mount with its class.
  const mount = document.createElement('div');
  q('.bare-editor').replaceChildren(mount);
  const editor = make(mount);
  await sleep(1000);
  const at = editOffset(editor.view, 'paragraph');
  await placeCursor(editor.view, at);
  const out = { dispatchMs: [] as number[], frameMs: [] as number[] };
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    editor.view.dispatch(keystroke(at, i));
    out.dispatchMs.push(performance.now() - start);
    out.frameMs.push((await nextPaint()) - start);
    await settle();
  }
  editor.destroy();
  mount.remove();
  return out;
}

function codeMirror(text: string, extensions: Extension) {
  return (mount: HTMLElement) => {
    const view = new EditorView({ parent: mount, state: EditorState.create({ doc: text, extensions }) });
    return { view, destroy: () => view.destroy() };
  };
}

/** The editors measured side by side: the project's, and CodeMirror without its extensions. */
async function editors(text: string, rounds: number) {
  shell?.destroy();
  shell = null;
  return {
    sourceEditor: await editorAlone(text, rounds, (mount) => {
      const editor = new SourceEditor(mount, new EventBus(false, '', logger), { value: text });
      return { view: editor.getView(), destroy: () => editor.destroy() };
    }),
    bare: await editorAlone(text, rounds, codeMirror(text, [])),
    markdown: await editorAlone(text, rounds, codeMirror(text, [markdown()])),
    wrapping: await editorAlone(text, rounds, codeMirror(text, [EditorView.lineWrapping])),
    markdownWrapping: await editorAlone(
      text,
      rounds,
      codeMirror(text, [markdown(), EditorView.lineWrapping]),
    ),
    // The source editor's grammar alone: what its other extensions add shows beside SourceEditor.
    grammarWrapping: await editorAlone(
      text,
      rounds,
      codeMirror(text, [editorMarkdown(markdownHtml), EditorView.lineWrapping]),
    ),
  };
}

/** Top-level blocks per group in the grouped arrangement of the structure figures. */
const GROUP_BLOCKS = 96;

/**
 * What the preview's one flat list of blocks costs Blink: a copy of the open shell's rendered
 * blocks, flat as in the preview, grouped, and grouped under content-visibility, each timed for the
 * layout after one paragraph in the middle is replaced and for the frame after that layout.
 */
async function structure(rounds: number) {
  const source = q('.dreva-render');
  const pane = q('.structure');
  pane.classList.add('bench-front');
  const arrangements = ['flat', 'grouped', 'placeholders'] as const;
  const out = Object.fromEntries(
    arrangements.map((a) => [a, { layoutMs: [] as number[], frameMs: [] as number[] }]),
  );
  for (const arrangement of arrangements) {
    const render = document.createElement('div');
    render.className = 'dreva-render';
    const blocks = Array.from(source.children, (el) => el.cloneNode(true) as HTMLElement);
    if (arrangement === 'flat') render.append(...blocks);
    for (let i = 0; arrangement !== 'flat' && i < blocks.length; i += GROUP_BLOCKS) {
      const group = document.createElement('div');
      if (arrangement === 'placeholders') group.className = 'bench-group';
      group.append(...blocks.slice(i, i + GROUP_BLOCKS));
      render.append(group);
    }
    pane.replaceChildren(render);
    let edited = blocks.slice(blocks.length >> 1).find((el) => el.tagName === 'P')!;
    // Twice: the second time the groups near the edit have their own sizes. Not offsetTop: a group
    // under content-visibility is the offset parent of its blocks. The edit must then be drawn.
    for (let i = 0; i < 2; i++) {
      pane.scrollTop += edited.getBoundingClientRect().top - pane.getBoundingClientRect().top - 100;
      await settle();
    }
    const box = edited.getBoundingClientRect();
    if (
      box.bottom < 0 ||
      box.top > pane.clientHeight ||
      !edited.checkVisibility({ contentVisibilityAuto: true })
    ) {
      throw new Error(`the edited paragraph is out of view in the ${arrangement} blocks`);
    }
    for (let i = 0; i < rounds; i++) {
      const fresh = edited.cloneNode(true) as HTMLElement;
      if (i % 2 === 0) fresh.append('x');
      const start = performance.now();
      edited.replaceWith(fresh);
      edited = fresh;
      void pane.offsetHeight;
      const laidOut = performance.now();
      out[arrangement].layoutMs.push(laidOut - start);
      out[arrangement].frameMs.push((await nextPaint()) - laidOut);
      await settle();
    }
  }
  pane.classList.remove('bench-front');
  pane.replaceChildren();
  return out;
}

/**
 * One document of the freeze table: the shell built on it up to its first render, then one
 * character typed in the middle up to "preview:rendered", and the longest task Chromium reported
 * from the start until a second after the keystroke's render.
 */
// What a profiling driver may put on the page (page.exposeFunction) around the keystroke.
const hooks = window as { beforeFreezeKey?: () => Promise<void>; afterFreezeKey?: () => Promise<void> };

async function freezeCase(text: string, at: number) {
  let longestTask = 0;
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longestTask = Math.max(longestTask, entry.duration);
  });
  observer.observe({ type: 'longtask', buffered: false });
  const start = performance.now();
  await openShell(text);
  const open = firstRenderAt - start;
  const view = shell!.editor.getView();
  await hooks.beforeFreezeKey?.();
  const rendered = new Promise<number>((resolve) => {
    const off = shell!.eventBus.on('preview:rendered', () => {
      off();
      resolve(performance.now());
    });
  });
  // As in the real window, the key waits for the build's far notes, which follow the first view.
  const renderer = (shell!.preview as unknown as { renderer: PreviewRenderer | null }).renderer;
  while (renderer?.isBuilding) await nextPaint();
  // A key is typed where the cursor is: it is put there first.
  view.dispatch({ selection: { anchor: at } });
  await nextPaint();
  const typed = performance.now();
  view.dispatch({
    changes: { from: at, insert: 'x' },
    selection: { anchor: at + 1 },
    userEvent: 'input.type',
  });
  const key = (await rendered) - typed;
  await nextPaint();
  await hooks.afterFreezeKey?.();
  await sleep(1000);
  await nextPaint();
  observer.disconnect();
  return { open, key, longestTask };
}

function measureFull(text: string, rounds: number): number[] {
  const out: number[] = [];
  const mount = q('.full');
  for (let i = 0; i < rounds; i++) {
    mount.replaceChildren();
    const renderer = new PreviewRenderer({
      mount,
      scope: 'preview',
      dialect: PREVIEW_DIALECT,
      theme,
      eventBus: new EventBus(false, '', logger),
      logger,
    });
    const start = performance.now();
    renderer.renderFull(text);
    void mount.offsetHeight;
    out.push(performance.now() - start);
    renderer.destroy();
  }
  mount.replaceChildren();
  return out;
}

function measureMarkdownIt(text: string, rounds: number): number[] {
  const md = new MarkdownIt({ html: true });
  const mount = q('.baseline');
  const out: number[] = [];
  for (let i = 0; i < rounds; i++) {
    mount.replaceChildren();
    const start = performance.now();
    mount.innerHTML = md.render(text);
    void mount.offsetHeight;
    out.push(performance.now() - start);
  }
  mount.replaceChildren();
  return out;
}

Object.assign(window, {
  openShell,
  shellKeystrokes,
  freezeCase,
  structure,
  editors,
  references: (text: string, rounds: number) => ({
    lines: text.split('\n').length,
    bytes: new TextEncoder().encode(text).length,
    fullMs: measureFull(text, rounds),
    markdownItMs: measureMarkdownIt(text, rounds),
  }),
  __ready: true,
});
