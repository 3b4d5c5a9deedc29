// The kitchen: every construct of the dialect rendered by the real engine in the real preview pane,
// beside the source editor and the chrome in the states the stylesheet knows. It runs in the
// headless-Chromium test page and, injected as a script, in the real program's page.
import { closeSearchPanel, openSearchPanel, SearchQuery, setSearchQuery } from '@codemirror/search';
import { type EditorState, RangeSetBuilder, StateEffect, StateField } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, WidgetType } from '@codemirror/view';
import { EventBus } from '../../../../ui/core/event-bus';
import type { BusEvents } from '../../../../ui/core/events';
import { Logger } from '../../../../ui/core/logger';
import { pageRendererCode } from '../../../../ui/dialect/preview-chunk';
import { SourceEditor } from '../../../../ui/editor/source-editor';
import { defaultPreviewEngines } from '../../../../ui/preview/engine-loaders';
import { PreviewPane } from '../../../../ui/preview/preview-pane';
import { copyThemeClasses } from '../../../../ui/preview/theme-classes';
import { ThemeManager } from '../../../../ui/styles/theme-manager';
import { aiDiffSample, aiMask, buildChrome, DIALOGS, hunkBar, type Chrome } from './chrome';
import MARKDOWN from './kitchen.md?raw';

/** Where the document's three pictures come from (the page's origin, or nowhere). */
export interface KitchenImages {
  wide: string;
  icon: string;
  card: string;
}

/** The layout modes of the working row. */
export type Layout = 'split' | 'edit' | 'preview';

/** What the kitchen lets a test switch. */
export interface Kitchen {
  chrome: Chrome;
  editor: SourceEditor;
  theme: ThemeManager;
  /** Resolves once the document and its diagrams and math are on the page. */
  ready: Promise<void>;
  setDark(dark: boolean): Promise<void>;
  setTheme(id: string): Promise<void>;
  setLayout(mode: Layout): void;
  /** Sets or clears the preview's maximum width, as the preview pane does. */
  constrain(width: string | null): void;
  setSidebarMask(active: boolean): void;
  openMenu(open: boolean): void;
  /** Opens one of the kitchen's dialogs in the host, replacing any other. */
  openDialog(kind: keyof typeof DIALOGS): void;
  /** Starts the host's closing: the class for 200 ms, then hidden, as the dialog host does. */
  closeDialog(): void;
  showAi(show: boolean): void;
  openSearch(query: string): void;
  closeSearch(): void;
}

const LAYOUTS: Layout[] = ['split', 'edit', 'preview'];

/** The AI change marks on the editor's first lines: proposed lines and a block of deleted ones. */
function aiMarks(): StateEffect<unknown> {
  class Deleted extends WidgetType {
    toDOM() {
      return aiDiffSample().firstElementChild as HTMLElement;
    }
  }
  const line = Decoration.line({ class: 'dreva-ai-diff-line' });
  const delOnly = Decoration.line({ class: 'dreva-ai-diff-line dreva-ai-diff-line--del-only' });
  const build = (state: EditorState): DecorationSet => {
    const b = new RangeSetBuilder<Decoration>();
    const doc = state.doc;
    b.add(
      doc.line(1).from,
      doc.line(1).from,
      Decoration.widget({ widget: new Deleted(), block: true, side: -1 }),
    );
    b.add(doc.line(1).from, doc.line(1).from, line);
    b.add(doc.line(2).from, doc.line(2).from, line);
    b.add(doc.line(3).from, doc.line(3).from, delOnly);
    return b.finish();
  };
  // Block widgets must come from a state field, not a view plugin.
  const field = StateField.define<DecorationSet>({
    create: build,
    update: (marks, tr) => marks.map(tr.changes),
    provide: (f) => EditorView.decorations.from(f),
  });
  return StateEffect.appendConfig.of(field);
}

const nextFrame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

/** Builds the kitchen in the root element (the page's dreva-root). */
export function createKitchen(root: HTMLElement, images: KitchenImages): Kitchen {
  const chrome = buildChrome(root);
  const logger = new Logger();
  const bus = new EventBus(false, '[dreva]', logger);
  const theme = new ThemeManager(bus, logger, root);
  theme.setTheme('default');
  const rendered: BusEvents['preview:rendered'][] = [];
  bus.on('preview:rendered', (p) => rendered.push(p));
  new PreviewPane(chrome.render, theme, bus, logger, {
    rendererCode: pageRendererCode,
    engines: defaultPreviewEngines(),
  });
  const text = MARKDOWN.replaceAll('KITCHEN-IMG-WIDE', images.wide)
    .replaceAll('KITCHEN-IMG-ICON', images.icon)
    .replaceAll('KITCHEN-IMG-CARD', images.card);
  const editor = new SourceEditor(chrome.editorPane, bus, { value: text });

  const renders = async (change: () => void) => {
    const before = rendered.length;
    change();
    while (rendered.length === before) await nextFrame();
    await graphs();
  };
  // Math and diagrams hydrate after the render event; the look of a page is settled once they have.
  const graphs = async () => {
    const r = chrome.render;
    while (
      !r.querySelector('.dreva-math-inline .katex') ||
      !r.querySelector('.dreva-mermaid__svg svg') ||
      !r.querySelector('.dreva-echarts__canvas canvas')
    ) {
      await nextFrame();
    }
    await document.fonts.ready;
  };
  const ready = (async () => {
    while (rendered.length === 0) await nextFrame();
    await graphs();
  })();

  let closing: ReturnType<typeof setTimeout> | undefined;
  let bar: HTMLElement | undefined;
  let marked = false;
  return {
    chrome,
    editor,
    theme,
    ready,
    // The preview re-renders only on a change; setting the state it has announces nothing.
    setDark: async (dark) => {
      if (theme.getTheme().isDark !== dark) await renders(() => theme.setLightDark(dark ? 'dark' : 'light'));
    },
    setTheme: async (id) => {
      if (theme.getTheme().id !== id) await renders(() => theme.setTheme(id));
    },
    setLayout(mode) {
      for (const m of LAYOUTS) chrome.body.classList.toggle(`dreva-body--${m}`, m === mode);
      chrome.divider.classList.toggle('is-disabled', mode !== 'split');
    },
    constrain(width) {
      chrome.preview.classList.toggle('dreva-preview--constrained', width !== null);
      if (width === null) chrome.preview.style.removeProperty('--dreva-preview-max-width');
      else chrome.preview.style.setProperty('--dreva-preview-max-width', width);
    },
    setSidebarMask(active) {
      chrome.mask.classList.toggle('is-active', active);
    },
    openMenu(open) {
      chrome.menu.classList.toggle('is-open', open);
      chrome.menu.querySelector('.dreva-toolbar-menu-trigger')!.setAttribute('aria-expanded', String(open));
    },
    openDialog(kind) {
      clearTimeout(closing);
      const host = chrome.dialogHost;
      host.classList.remove('is-closing');
      host.hidden = false;
      const body = document.createElement('div');
      body.className = 'dreva-dialog-body';
      body.append(DIALOGS[kind]());
      const panel = document.createElement('div');
      panel.className = 'dreva-dialog-panel';
      panel.setAttribute('role', 'dialog');
      panel.append(body);
      const backdrop = document.createElement('button');
      backdrop.type = 'button';
      backdrop.className = 'dreva-dialog-backdrop';
      host.replaceChildren(backdrop, panel);
    },
    closeDialog() {
      const host = chrome.dialogHost;
      host.classList.add('is-closing');
      closing = setTimeout(() => {
        host.classList.remove('is-closing');
        host.hidden = true;
        host.replaceChildren();
      }, 200);
    },
    showAi(show) {
      chrome.editorRoot.querySelector('.dreva-ai-mask-global')?.remove();
      bar?.remove();
      bar = undefined;
      if (!show) return;
      chrome.editorRoot.append(aiMask());
      if (!marked) editor.view.dispatch({ effects: aiMarks() });
      marked = true;
      bar = hunkBar();
      // The bar lives on the page body; the editor root's classes give it the palette.
      copyThemeClasses(bar, chrome.editorRoot, ['dreva']);
      document.body.append(bar);
    },
    openSearch(query) {
      const view = editor.view;
      openSearchPanel(view);
      view.dispatch({ effects: setSearchQuery.of(new SearchQuery({ search: query })) });
    },
    closeSearch() {
      closeSearchPanel(editor.view);
    },
  };
}
