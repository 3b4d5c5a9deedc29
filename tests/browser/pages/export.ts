// Test page of the exports: the real preview with its engines under the app page's policy, a fake
// host for dialogs, files and printing, and the export functions.
import '../../../ui/styles/index.css';
import { EventBus } from '../../../ui/core/event-bus';
import type { BusEvents } from '../../../ui/core/events';
import { Logger } from '../../../ui/core/logger';
import { pageRendererCode } from '../../../ui/dialect/preview-chunk';
import { exportHtml } from '../../../ui/export/export-html';
import { exportPdf } from '../../../ui/export/export-pdf';
import { copyToWechat } from '../../../ui/export/wechat-copy';
import { FakeHost } from '../../../ui/host/fake-host';
import { setHostTransport } from '../../../ui/host/invoke';
import { defaultPreviewEngines } from '../../../ui/preview/engine-loaders';
import { PreviewPane } from '../../../ui/preview/preview-pane';

const host = new FakeHost();
setHostTransport(host.transport);

const root = document.getElementById('dreva-root')!;
const bus = new EventBus(false, '[dreva]', new Logger());
let dark = false;
const theme = { getTheme: () => ({ isDark: dark }) };
const rendered: BusEvents['preview:rendered'][] = [];
bus.on('preview:rendered', (p) => rendered.push(p));
const mount = document.querySelector<HTMLElement>('.dreva-render')!;
const pane = new PreviewPane(mount, theme, bus, new Logger(), {
  rendererCode: pageRendererCode,
  engines: defaultPreviewEngines(),
});

const page = window as unknown as { t: unknown; __testReady: boolean };
page.t = {
  host,
  pane,
  exportHtml,
  exportPdf,
  async copy(): Promise<{ html: string; text: string; localImageCount: number }> {
    let html = '';
    let text = '';
    const { localImageCount } = await copyToWechat(async (h, t) => {
      html = h;
      text = t;
    });
    return { html, text, localImageCount };
  },
  async setText(text: string) {
    const before = rendered.length;
    bus.emit('editor:change', { markdown: text });
    while (rendered.length === before) await new Promise((r) => setTimeout(r, 10));
  },
  setDark(d: boolean) {
    dark = d;
    root.classList.toggle('dreva-dark', d);
    bus.emit('theme:ld', { mode: d ? 'dark' : 'light', isDark: d });
  },
};
queueMicrotask(() => (page.__testReady = true));
