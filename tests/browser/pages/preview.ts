// Test page of the preview: the pane with the real engines, the source editor and scroll sync on one
// bus, under the app page's content-security policy.
import '../../../ui/styles/index.css';
import { EventBus } from '../../../ui/core/event-bus';
import type { BusEvents } from '../../../ui/core/events';
import { Logger } from '../../../ui/core/logger';
import { pageRendererCode } from '../../../ui/dialect/preview-chunk';
import { interceptLinkClicks } from '../../../ui/preview/link-clicks';
import { SourceEditor } from '../../../ui/editor/source-editor';
import { defaultPreviewEngines } from '../../../ui/preview/engine-loaders';
import { PreviewPane } from '../../../ui/preview/preview-pane';
import { OffscreenBlocks } from '../../../ui/preview/offscreen-blocks';
import { ScrollSync } from '../../../ui/preview/scroll-sync';

interface PreviewHarness {
  bus: EventBus;
  editor: SourceEditor;
  pane: PreviewPane;
  sync: ScrollSync;
  offscreen: OffscreenBlocks;
  rendered: BusEvents['preview:rendered'][];
  violations: string[];
  /** The addresses that link clicks opened outside. */
  opened: string[];
  setBase(href: string): void;
  setText(text: string): Promise<void>;
  setDark(dark: boolean): void;
  /** Where a copy of the content with nothing left out of the layout, at the same width, has it. */
  wholeLayout(): WholeLayout;
}

interface WholeLayout {
  height: number;
  /** The offset top of each block, and the top of each note. */
  tops: number[];
  notes: number[];
}

// The editor's test page declares its own window.t; this page keeps its types to itself.
const page = window as unknown as { t: PreviewHarness; __testReady: boolean };

const violations: string[] = [];
document.addEventListener('securitypolicyviolation', (e) =>
  violations.push(`${e.violatedDirective} ${e.blockedURI}`),
);

const root = document.getElementById('dreva-root')!;
// As the app does, at the document's root; what would open outside is only recorded.
const opened: string[] = [];
interceptLinkClicks(
  document,
  async (address) => opened.push(address),
  () => undefined,
);
const bus = new EventBus(false, '[dreva]', new Logger());
let dark = false;
const theme = { getTheme: () => ({ isDark: dark }) };
const mount = document.querySelector<HTMLElement>('.dreva-render')!;
const rendered: BusEvents['preview:rendered'][] = [];
bus.on('preview:rendered', (p) => rendered.push(p));
const pane = new PreviewPane(mount, theme, bus, new Logger(), {
  rendererCode: pageRendererCode,
  engines: defaultPreviewEngines(),
});
const editorMount = document.createElement('div');
editorMount.style.height = '100%';
document.querySelector('.dreva-editor')!.append(editorMount);
const editor = new SourceEditor(editorMount, bus, { value: '' });
const scroller = document.querySelector<HTMLElement>('.dreva-preview')!;
const offscreen = new OffscreenBlocks(scroller, mount, bus);
const sync = new ScrollSync(editor, scroller, bus, offscreen);

page.t = {
  bus,
  editor,
  pane,
  sync,
  offscreen,
  rendered,
  violations,
  opened,
  setBase(href) {
    // The document session sets a <base> at the document's folder once the app has loaded.
    const base = document.createElement('base');
    base.href = href;
    document.head.prepend(base);
  },
  async setText(text) {
    const before = rendered.length;
    editor.setMarkdown(text);
    while (rendered.length === before) await new Promise((r) => setTimeout(r, 10));
  },
  setDark(d) {
    dark = d;
    root.classList.toggle('dreva-dark', d);
    bus.emit('theme:ld', { mode: d ? 'dark' : 'light', isDark: d });
  },
  wholeLayout() {
    // The marks and the styles of what shows far blocks and notes left out are taken off by
    // hand, not by the code under test.
    const copy = mount.cloneNode(true) as HTMLElement;
    for (const el of copy.querySelectorAll('[data-dreva-offscreen]'))
      el.removeAttribute('data-dreva-offscreen');
    for (const el of copy.querySelectorAll('[data-dreva-offscreen-list]')) {
      el.removeAttribute('data-dreva-offscreen-list');
      el.removeAttribute('style');
    }
    const box = document.createElement('div');
    box.style.cssText = `position:absolute;visibility:hidden;width:${mount.clientWidth}px`;
    copy.style.cssText = 'box-sizing:border-box;padding:14px';
    box.append(copy);
    scroller.parentElement!.append(box);
    const { top, height } = copy.getBoundingClientRect();
    const layout = {
      height,
      tops: Array.from(copy.children, (el) => (el as HTMLElement).offsetTop),
      notes: Array.from(
        copy.querySelectorAll('.dreva-footnote-item'),
        (li) => li.getBoundingClientRect().top - top,
      ),
    };
    box.remove();
    return layout;
  },
};

// The editor announces its first text in a microtask; the pane renders it once its renderer is in.
bus.once('preview:rendered', () => (page.__testReady = true));
