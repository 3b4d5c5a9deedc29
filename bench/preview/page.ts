// Bench page: times the preview pane's edit-to-"preview:rendered" path, a full render and a
// markdown-it render of the same document, all in this one browser page.
import '../../ui/styles/index.css';
import { EditorState } from '@codemirror/state';
import MarkdownIt from 'markdown-it';
import { EventBus } from '../../ui/core/event-bus';
import { Logger } from '../../ui/core/logger';
import { PreviewPane } from '../../ui/preview/preview-pane';
import { PreviewRenderer } from '../../ui/preview/preview-renderer';

interface Figures {
  lines: number;
  bytes: number;
  editMs: number[];
  editLayoutMs: number[];
  partial: boolean[];
  fullMs: number[];
  markdownItMs: number[];
}

const theme = { getTheme: () => ({ isDark: false }) };
const logger = new Logger(false);

function measureEdits(text: string, rounds: number): Pick<Figures, 'editMs' | 'editLayoutMs' | 'partial'> {
  const mount = document.querySelector<HTMLElement>('.dreva-render')!;
  mount.replaceChildren();
  const bus = new EventBus(false, '', logger);
  const pane = new PreviewPane(mount, theme, bus, logger, {});
  let state = EditorState.create({ doc: text });
  bus.emit('editor:change', { markdown: text });
  // The pane's debounce is not part of the figure: time from the debounced flush to the event.
  const p = pane as unknown as { flushRender(): void };
  const flush = p.flushRender.bind(pane);
  let start = 0;
  let end = 0;
  let partial = false;
  p.flushRender = () => {
    start = performance.now();
    flush();
  };
  bus.on('preview:rendered', (e) => {
    end = performance.now();
    partial = e.partial;
  });
  const middle = state.doc.line(Math.floor(state.doc.lines / 2));
  const at = middle.from + Math.floor(middle.length / 2);
  const out = { editMs: [] as number[], editLayoutMs: [] as number[], partial: [] as boolean[] };
  for (let i = 0; i < rounds; i++) {
    const tr = state.update({ changes: i % 2 === 0 ? { from: at, insert: 'x' } : { from: at, to: at + 1 } });
    state = tr.state;
    bus.emit('editor:change', { markdown: state.doc.toString(), tr: [tr] });
    p.flushRender();
    void mount.offsetHeight;
    out.editLayoutMs.push(performance.now() - start);
    out.editMs.push(end - start);
    out.partial.push(partial);
  }
  pane.destroy();
  return out;
}

function measureFull(text: string, rounds: number): number[] {
  const out: number[] = [];
  const mount = document.querySelector<HTMLElement>('.full')!;
  for (let i = 0; i < rounds; i++) {
    mount.replaceChildren();
    const renderer = new PreviewRenderer({ mount, theme, eventBus: new EventBus(false, '', logger), logger });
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
  const mount = document.querySelector<HTMLElement>('.baseline')!;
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

(window as unknown as { bench: (text: string, rounds: number) => Figures }).bench = (text, rounds) => ({
  lines: text.split('\n').length,
  bytes: new TextEncoder().encode(text).length,
  ...measureEdits(text, rounds),
  fullMs: measureFull(text, Math.max(3, Math.floor(rounds / 4))),
  markdownItMs: measureMarkdownIt(text, Math.max(3, Math.floor(rounds / 4))),
});
(window as unknown as { __ready: boolean }).__ready = true;
