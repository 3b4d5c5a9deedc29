import type { Text, Transaction } from '@codemirror/state';

// The payload records of the fifteen events of the editor shell's bus. Parts that own a payload's
// inner types (outline entries, mounted blocks, dialogs) give them their full shape; the bus only
// needs the names and the fields every subscriber may rely on.

/** An outline entry built from a top-level heading. */
export interface TocItem {
  level: number;
  text: string;
  id: string;
  children: TocItem[];
}

/** A dialog request as "editor:dialog:open" carries it. */
export interface DialogRequest {
  id: string;
  type: string;
  props?: Record<string, unknown>;
}

/** A dialog answer as "editor:dialog:result" carries it. */
export interface DialogResult {
  id: string;
  cancelled: boolean;
  data?: unknown;
}

/** The three layouts of the body row. */
export type LayoutMode = 'split' | 'edit' | 'preview';

/** Event name to payload, for every event the bus carries. */
export interface BusEvents {
  // The source editor joins `markdown` only when a listener first reads it; `doc` gives the length
  // and the lines without joining a long document on every keystroke.
  'editor:change': { markdown: string; tr?: readonly Transaction[]; doc?: Text };
  'editor:command': { command: string; payload?: unknown };
  'editor:dialog:open': DialogRequest;
  'editor:dialog:result': DialogResult;
  'preview:rendered': {
    markdown: string;
    html: string;
    ast: unknown;
    blocks: readonly unknown[];
    toc: TocItem[];
    partial: boolean;
    changedStartLines: readonly number[];
    incrementalRenderMs?: number;
    fullRenderMs?: number;
  };
  'preview:force-refresh': Record<string, never>;
  'sidebar:toc-click': { id: string };
  'dreva:layout': { mode: LayoutMode };
  'dreva:sidebar': { show: boolean };
  'editor:ready': { el: HTMLElement };
  'editor:destroy': { el: HTMLElement };
  'theme:ld': { mode: string; isDark: boolean };
  'theme:skin': { prev: string; id: string; root: HTMLElement };
  'editor:layout': { mode: LayoutMode; prev: LayoutMode };
  'editor:split': { split: number };
}

/** Any event name of the bus. */
export type BusEventName = keyof BusEvents;

/** A listener of one event. */
export type BusListener<K extends BusEventName> = (payload: BusEvents[K]) => void;
