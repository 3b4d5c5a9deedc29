// Test page of the source editor: builds one editor at a time on a fresh bus and records its events.
import '../../../ui/styles/index.css';
import { language } from '@codemirror/language';
import { highlightTree } from '@lezer/highlight';
import { EventBus } from '../../../ui/core/event-bus';
import type { EditorOptions } from '../../../ui/editor/editor-options';
import { editorHighlightStyle } from '../../../ui/editor/grammar/highlight-style';
import { SourceEditor } from '../../../ui/editor/source-editor';
import { featureExtensions } from '../../../ui/app/features';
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
  highlightMismatches(): string[];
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
    const uploader = withUploader
      ? (file: File) =>
          new Promise<UploadResult>((resolve, reject) =>
            this.uploads.push({ name: file.name, resolve, reject }),
          )
      : undefined;
    // As the program builds it: the image paste and drop of the upload feature after the editor's own.
    options.extensions = featureExtensions({ uploader });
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
  // Compares the highlight classes of every visible character with those a parse of the whole
  // text from scratch gives; returns the first differences as «position "char": drawn / expected».
  highlightMismatches() {
    const view = this.editor!.getView();
    const text = view.state.doc.toString();
    const expected = new Map<number, string>();
    const known = new Set<string>();
    // The editor's language as it stands: HTML's support joins it after the first frame.
    const tree = view.state.facet(language)!.parser.parse(text);
    for (const { from, to } of view.visibleRanges) {
      highlightTree(
        tree,
        editorHighlightStyle,
        (a, b, cls) => {
          for (const c of cls.split(' ')) known.add(c);
          for (let p = a; p < b; p++) expected.set(p, cls.split(' ').sort().join(' '));
        },
        from,
        to,
      );
    }
    const out: string[] = [];
    const walker = document.createTreeWalker(view.contentDOM, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node && out.length < 5; node = walker.nextNode()) {
      const pos = view.posAtDOM(node, 0);
      if (!view.visibleRanges.some((r) => pos >= r.from && pos < r.to)) continue;
      const drawn: string[] = [];
      for (let el = node.parentElement; el && !el.classList.contains('cm-line'); el = el.parentElement) {
        for (const c of el.classList) if (known.has(c)) drawn.push(c);
      }
      const got = drawn.sort().join(' ');
      for (let i = 0; i < node.textContent!.length; i++) {
        const want = expected.get(pos + i) ?? '';
        if (got !== want) {
          out.push(`${pos + i} ${JSON.stringify(text[pos + i])}: ${got} / ${want}`);
          break;
        }
      }
    }
    return out;
  },
};

window.t.build({ value: '' });
window.__testReady = true;
