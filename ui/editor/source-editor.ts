import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { markdownKeymap } from '@codemirror/lang-markdown';
import { search, searchKeymap } from '@codemirror/search';
import {
  Compartment,
  EditorState,
  type Extension,
  Prec,
  type StateEffect,
  type Text,
  type Transaction,
} from '@codemirror/state';
import {
  drawSelection,
  EditorView,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from '@codemirror/view';
import type { EventBus } from '../core/event-bus';
import { afterPaint } from '../preview/after-paint';
import type { BusEvents } from '../core/events';
import { piecesReadAs } from '../core/text-pieces';
import type { EditorOptions } from './editor-options';
import { codeInfoHighlighter } from './grammar/code-info-highlighter';
import { editorMarkdown } from './grammar/editor-markdown';
import { markdownHtmlChunk } from './grammar/html-chunk';
import { editorHighlighting } from './grammar/highlight-style';
import { parseAhead } from './grammar/parse-ahead';
import { pasteChoiceField } from './paste/paste-choice';
import { pasteSwitcher } from './paste/paste-switcher';
import { richPaste } from './paste/rich-paste';
import { createSearchPanel } from './search/find-replace-panel';
import { shortcutKeymap } from './shortcuts/shortcut-keymap';
import { resolveShortcuts } from './shortcuts/shortcuts';

/** Class the mount element receives. */
export const EDITOR_MOUNT_CLASS = 'dreva-editor-cm';

/**
 * The "editor:change" payload of a document: its text is joined once, on the first read. MADE:
 * the string the document was made of, read instead when the document reads as it (no "\r" in
 * it became a line break); the preview then keeps that string, not a second copy of a long text.
 */
export function editorChange(
  doc: Text,
  tr?: readonly Transaction[],
  made?: string,
): BusEvents['editor:change'] {
  let text: string | undefined;
  return {
    get markdown() {
      return (text ??=
        made !== undefined && made.length === doc.length && piecesReadAs(doc, made) ? made : doc.toString());
    },
    doc,
    ...(tr ? { tr } : {}),
  };
}

/** The Markdown source pane: one CodeMirror view that announces every document change on the bus. */
export class SourceEditor {
  readonly view: EditorView;
  private disposed = false;
  private readonly readOnly = new Compartment();
  private readonly language = new Compartment();
  private readonly history = new Compartment();
  private cancelHtml: (() => void) | null = null;
  // The text a whole replacement puts in, while it is dispatched.
  private replacing: string | undefined;

  constructor(mount: HTMLElement, bus: EventBus, options: EditorOptions = {}) {
    mount.classList.add(EDITOR_MOUNT_CLASS);
    this.view = new EditorView({
      parent: mount,
      state: EditorState.create({ doc: options.value ?? '', extensions: this.extensions(bus, options) }),
    });
    const made = this.view.state.doc;
    queueMicrotask(() => {
      const doc = this.view.state.doc;
      if (!this.disposed)
        bus.emit('editor:change', editorChange(doc, undefined, doc === made ? options.value : undefined));
    });
    if (!markdownHtmlChunk.current) this.cancelHtml = afterPaint(() => this.loadHtml());
  }

  // HTML's support is not needed for the first frame: once it is in, the language takes it.
  private loadHtml(): void {
    this.cancelHtml = null;
    markdownHtmlChunk.load().then(
      (html) => {
        if (!this.disposed) this.view.dispatch({ effects: this.language.reconfigure(editorMarkdown(html)) });
      },
      (error: unknown) => console.error('[dreva] the editor could not load HTML highlighting', error),
    );
  }

  // The order matters: DOM handlers and keymaps of equal precedence run in this order.
  private extensions(bus: EventBus, options: EditorOptions): Extension[] {
    const shortcuts = resolveShortcuts(options.shortcuts);
    return [
      this.history.of(history()),
      EditorView.lineWrapping,
      keymap.of([...markdownKeymap, ...defaultKeymap, ...historyKeymap, ...searchKeymap, indentWithTab]),
      this.language.of(editorMarkdown(markdownHtmlChunk.current ?? undefined)),
      parseAhead(),
      editorHighlighting(),
      codeInfoHighlighter,
      // One event per update, however many transactions it carries. Joining a long document costs
      // more than the rest of a keystroke's update, so it waits until a listener reads the text.
      EditorView.updateListener.of((update) => {
        if (update.docChanged)
          bus.emit('editor:change', editorChange(update.state.doc, update.transactions, this.replacing));
      }),
      richPaste,
      pasteChoiceField,
      pasteSwitcher,
      search({ top: true, createPanel: createSearchPanel }),
      options.lineNumbers === false ? [] : [lineNumbers(), highlightActiveLineGutter()],
      highlightActiveLine(),
      drawSelection(),
      options.extensions ?? [],
      // The facets take their first value: this one goes before the AI session's.
      Prec.highest(this.readOnly.of([])),
      Object.keys(shortcuts).length > 0 ? Prec.high(shortcutKeymap(bus, shortcuts)) : [],
    ];
  }

  /** The whole document, with line feeds alone. */
  getMarkdown(): string {
    return this.view.state.doc.toString();
  }

  /** Replaces the document in one undoable transaction, unless the text is already there. */
  setMarkdown(text: string): void {
    this.replace(text);
  }

  /**
   * Shows another document: its text replaces this one's and the undo history starts afresh, so
   * an undo never brings the previous document's text into it (where a save would write it).
   */
  loadMarkdown(text: string): void {
    // The replacement goes in while the history is out, and so is not recorded either.
    this.replace(text, this.history.reconfigure([]));
    this.view.dispatch({ effects: this.history.reconfigure(history()) });
  }

  private replace(text: string, effects?: StateEffect<unknown>): void {
    const { state } = this.view;
    // Compare after the editor's own line-break normalisation: a CRLF file that matches the
    // document must not make an undo step and an "editor:change" for nothing.
    if (state.toText(text).eq(state.doc)) {
      if (effects) this.view.dispatch({ effects });
      return;
    }
    this.replacing = text;
    try {
      this.view.dispatch({
        changes: { from: 0, to: state.doc.length, insert: text },
        ...(effects ? { effects } : {}),
      });
    } finally {
      this.replacing = undefined;
    }
  }

  /** Shows the document without letting it be changed (a file that is not text), or lifts that. */
  setReadOnly(on: boolean): void {
    this.view.dispatch({
      effects: this.readOnly.reconfigure(
        on ? [EditorState.readOnly.of(true), EditorView.editable.of(false)] : [],
      ),
    });
  }

  /** The CodeMirror view the commands work on. */
  getView(): EditorView {
    return this.view;
  }

  /** The view's scrolling element. */
  getScrollDOM(): HTMLElement {
    return this.view.scrollDOM;
  }

  /** Gives the view the keyboard focus. */
  focus(): void {
    this.view.focus();
  }

  /** Drops a still-queued first event and destroys the view with its plugins. */
  destroy(): void {
    this.disposed = true;
    this.cancelHtml?.();
    this.view.destroy();
  }
}
