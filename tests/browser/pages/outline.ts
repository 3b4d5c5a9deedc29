// Test page of the sidebar's outline under the app's stylesheet: an outline is handed to it as a
// render of the preview would, and its clicks are recorded.
import '../../../ui/styles/index.css';
import { EventBus } from '../../../ui/core/event-bus';
import type { BusEvents, TocItem } from '../../../ui/core/events';
import { Sidebar } from '../../../ui/workbench/sidebar';

const bus = new EventBus();
const clicks: string[] = [];
bus.on('sidebar:toc-click', ({ id }) => clicks.push(id));
// The outline is shown at once, not after the frame of a render.
const sidebar = new Sidebar(document.getElementById('side')!, bus, { afterFrame: (run) => run() });

const harness = {
  clicks,
  /** Hands the sidebar a flat outline of TEXTS, levels 2 and 3 in turn. */
  render(texts: string[]) {
    const toc: TocItem[] = texts.map((text, i) => ({ level: 2 + (i % 2), text, id: `h-${i}`, children: [] }));
    bus.emit('preview:rendered', { toc } as unknown as BusEvents['preview:rendered']);
  },
  sidebar,
};

const page = window as unknown as { ol: typeof harness; __testReady: boolean };
page.ol = harness;
page.__testReady = true;
