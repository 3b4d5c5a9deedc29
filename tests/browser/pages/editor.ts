// Test page of the source editor: builds one editor at a time on a fresh bus and records its events.
import '../../../ui/styles/index.css';
import { EventBus } from '../../../ui/core/event-bus';
import type { EditorOptions } from '../../../ui/editor/editor-options';
import { SourceEditor } from '../../../ui/editor/source-editor';
import type { UploadResult } from '../../../ui/upload/upload-result';

// An upload the test settles itself, in any order.
interface PendingUpload {
  name: string;
  resolve(result: UploadResult): void;
  reject(error: Error): void;
}

interface Harness {
  editor: SourceEditor | null;
  changes: { markdown: string; transactions: number | null }[];
  commands: string[];
  uploads: PendingUpload[];
  build(options?: EditorOptions, destroyAtOnce?: boolean, withUploader?: boolean): void;
}

declare global {
  interface Window {
    __testReady: boolean;
    t: Harness;
  }
}

const mountParent = document.querySelector<HTMLElement>('.dreva-editor')!;

window.t = {
  editor: null,
  changes: [],
  commands: [],
  uploads: [],
  build(options = {}, destroyAtOnce = false, withUploader = false) {
    this.editor?.destroy();
    mountParent.replaceChildren();
    this.changes = [];
    this.commands = [];
    this.uploads = [];
    if (withUploader) {
      options.onParseFile = (file) =>
        new Promise((resolve, reject) => this.uploads.push({ name: file.name, resolve, reject }));
    }
    const bus = new EventBus();
    bus.on('editor:change', (p) =>
      this.changes.push({ markdown: p.markdown, transactions: p.tr ? p.tr.length : null }),
    );
    bus.on('editor:command', (p) => this.commands.push(p.command));
    const mount = document.createElement('div');
    mount.style.height = '100%';
    mountParent.append(mount);
    this.editor = new SourceEditor(mount, bus, options);
    if (destroyAtOnce) this.editor.destroy();
  },
};

window.t.build({ value: '' });
window.__testReady = true;
