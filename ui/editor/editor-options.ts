import type { AiRunner } from '../ai/ai-edit-extensions';
import type { FileUploader } from '../upload/upload-result';
import type { ShortcutOverrides } from './shortcuts/shortcuts';

/** What the editor shell hands the source editor. */
export interface EditorOptions {
  /** The initial document; absent means empty. */
  value?: string;
  /** Only false removes the line-number gutter and its active-line marker. */
  lineNumbers?: boolean;
  /** False: no shortcut keymap; absent: the defaults; a record: merged over the defaults. */
  shortcuts?: ShortcutOverrides | false;
  /** The uploader handed to the paste and drop handling; absent when uploads are off. */
  onParseFile?: FileUploader;
  /** When present the AI editing extensions are installed; the editor never calls it. */
  onAiRequest?: AiRunner;
}
