import type { Extension } from '@codemirror/state';
import type { ShortcutOverrides } from './shortcuts/shortcuts';

/** What the editor shell hands the source editor. */
export interface EditorOptions {
  /** The initial document; absent means empty. */
  value?: string;
  /** Only false removes the line-number gutter and its active-line marker. */
  lineNumbers?: boolean;
  /** False: no shortcut keymap; absent: the defaults; a record: merged over the defaults. */
  shortcuts?: ShortcutOverrides | false;
  /** The extensions of the features (image uploads, AI edits), installed after the editor's own. */
  extensions?: readonly Extension[];
}
