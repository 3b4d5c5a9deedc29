// Test page of the workbench parts: the body row, a dialog host and a toolbar on one bus, with
// their events and the fake host's calls recorded for the driver.
import { EventBus } from '../../../ui/core/event-bus';
import { MemoryStorage } from '../../../ui/core/memory-storage';
import { FakeHost } from '../../../ui/host/fake-host';
import { setHostTransport } from '../../../ui/host/invoke';
import { interceptLinkClicks } from '../../../ui/preview/link-clicks';
import { DialogForm, type DialogField, type DialogValues } from '../../../ui/workbench/dialog-form';
import { DialogHost } from '../../../ui/workbench/dialog-host';
import type { DialogRenderer } from '../../../ui/workbench/dialog-renderer';
import { Divider } from '../../../ui/workbench/divider';
import { requestDialog } from '../../../ui/workbench/request-dialog';
import { SidebarResizer } from '../../../ui/workbench/sidebar-resizer';
import type { ToolbarItem } from '../../../ui/workbench/toolbar-schema';
import { Toolbar } from '../../../ui/workbench/toolbar';

class LinkForm extends DialogForm {
  validated = 0;
  override title() {
    return '插入链接';
  }
  override link() {
    return { text: '帮助', href: 'https://example.com/help' };
  }
  fields(): DialogField[] {
    return [
      { name: 'text', label: '文本', required: true },
      { name: 'url', label: '地址', type: 'url' },
    ];
  }
  override validate() {
    this.validated++;
    return null;
  }
  toResult(values: DialogValues) {
    return { ...values };
  }
}

const bus = new EventBus();
const storage = new MemoryStorage();
const events: [string, unknown][] = [];
for (const name of ['editor:split', 'editor:layout', 'editor:command'] as const) {
  bus.on(name, (payload) => events.push([name, payload]));
}
const host = new FakeHost();
setHostTransport(host.transport);
interceptLinkClicks(document);

const q = (s: string) => document.querySelector<HTMLElement>(s)!;
const form = new LinkForm();
const dialogs = new DialogHost(
  q('.dreva'),
  bus,
  new Map<string, DialogRenderer>([['link', form.render.bind(form)]]),
);
let divider = new Divider(q('.dreva-divider'), bus, storage);
let resizer = new SidebarResizer(q('.dreva-sidebar-resizer'), q('.dreva-sidebar'), storage);
let toolbar: Toolbar | null = null;
let focused = 0;

const harness = {
  events,
  storage,
  host,
  form,
  dialogs,
  get divider() {
    return divider;
  },
  get resizer() {
    return resizer;
  },
  focused: () => focused,
  /** Rebuilds divider and resizer on the same storage, as a new editor shell does. */
  rebuild() {
    divider.destroy();
    resizer.destroy();
    divider = new Divider(q('.dreva-divider'), bus, storage);
    resizer = new SidebarResizer(q('.dreva-sidebar-resizer'), q('.dreva-sidebar'), storage);
  },
  answer: undefined as unknown,
  openLink() {
    harness.answer = undefined;
    void requestDialog(bus, 'link').then((data) => (harness.answer = data));
  },
  toolbar(items?: ToolbarItem[], themes?: string[]) {
    toolbar?.destroy();
    toolbar = new Toolbar(q('.dreva-toolbar'), bus, items ? { items } : {}, themes, () => focused++);
  },
};

declare global {
  interface Window {
    __testReady: boolean;
    wb: typeof harness;
  }
}

window.wb = harness;
window.__testReady = true;
