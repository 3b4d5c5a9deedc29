// Test page of the AI edit session: the source editor with the session installed, the command
// bridge and dialog host of a shell, and the real AI client streaming over the page's fetch from
// an endpoint the test sets; on demand, the preview pane of the editor's text beside them.
import '../../../ui/styles/index.css';
import { AiClient } from '../../../ui/ai/ai-client';
import { commandTable, featureExtensions } from '../../../ui/app/features';
import { CommandBridge } from '../../../ui/commands/command-bridge';
import { defaultSettings } from '../../../ui/settings/settings-schema';
import { EventBus } from '../../../ui/core/event-bus';
import { Logger } from '../../../ui/core/logger';
import { pageRendererCode } from '../../../ui/dialect/preview-chunk';
import { interceptLinkClicks } from '../../../ui/preview/link-clicks';
import { PreviewPane } from '../../../ui/preview/preview-pane';
import { SourceEditor } from '../../../ui/editor/source-editor';
import { ThemeManager } from '../../../ui/styles/theme-manager';
import { DialogHost } from '../../../ui/workbench/dialog-host';

const settings: Record<string, unknown> = {
  ...defaultSettings,
  'ai.enabled': true,
  'ai.provider': 'custom',
  'ai.model': 'm',
};
const client = new AiClient({ getItem: (key) => settings[key] }, (url, init) => fetch(url, init));

// As the app does, at the document's root; what would open outside is only recorded.
const opened: string[] = [];
interceptLinkClicks(
  document,
  async (address) => opened.push(address),
  () => undefined,
);

const bus = new EventBus();
const logger = new Logger();
const root = document.querySelector<HTMLElement>('.dreva')!;
const theme = new ThemeManager(bus, logger, root);
const extensions = featureExtensions({ aiRunner: client.request.bind(client) });
const editor = new SourceEditor(root.querySelector<HTMLElement>('.dreva-editor')!, bus, { extensions });
new DialogHost(root, bus, commandTable.dialogRenderers, logger);
new CommandBridge(
  commandTable,
  bus,
  theme,
  logger,
  () => editor.view,
  () => null,
);

declare global {
  interface Window {
    ai: {
      setEndpoint(url: string): void;
      run(id: string): void;
      text(): string;
      setText(text: string): void;
      select(from: number, to: number): void;
      scrollTo(top: number): void;
      /** The vertical centre of the character at a position, in window pixels. */
      centreAt(pos: number): number | null;
      /** The addresses that link clicks opened outside. */
      opened: string[];
      /** Adds the preview pane, below the editor, rendering the editor's text from now on. */
      showPreview(): void;
    };
    __testReady: boolean;
  }
}

window.ai = {
  opened,
  showPreview: () => {
    const scroller = root.appendChild(document.createElement('div'));
    scroller.className = 'dreva-preview';
    const mount = scroller.appendChild(document.createElement('div'));
    mount.className = 'dreva-render';
    new PreviewPane(mount, theme, bus, logger, { rendererCode: pageRendererCode });
  },
  setEndpoint: (url) => {
    settings['ai.endpoint'] = url;
  },
  run: (id) => bus.emit('editor:command', { command: id }),
  text: () => editor.getMarkdown(),
  setText: (text) =>
    editor.view.dispatch({ changes: { from: 0, to: editor.view.state.doc.length, insert: text } }),
  select: (from, to) => editor.view.dispatch({ selection: { anchor: from, head: to } }),
  scrollTo: (top) => {
    editor.view.scrollDOM.scrollTop = top;
  },
  centreAt: (pos) => {
    const r = editor.view.coordsAtPos(pos, 1);
    return r ? (r.top + r.bottom) / 2 : null;
  },
};
window.__testReady = true;
