import { failureText } from '../core/failure-text';
import { type DocumentFileRead, isMarkdownPath, readDocumentFile } from '../documents/document-file';
import { DraftKeeper, type KeptDraft } from '../documents/draft-keeper';
import { invoke } from '../host/invoke';
import type { ConfigStore } from '../settings/config-store';

/** What the start reads from the host, asked together: nothing orders them. */
export interface StartupReads {
  /**
   * Settles once the settings are in; answers what to tell the user when they could not be had
   * at all (the defaults apply, and the document still opens), else null.
   */
  readonly settings: Promise<string | null>;
  /** The paths given on the command line; none when the host cannot tell them. */
  readonly files: Promise<string[]>;
  /** The program's file-size limit in bytes; null for none, or when the host cannot tell it. */
  readonly sizeLimit: Promise<number | null>;
  /** What the host kept of a page that was lost, or null. */
  readonly draft: Promise<KeptDraft | null>;
  /**
   * The first Markdown file of the command line and its read, asked for as soon as its path is
   * known (none when a draft is kept: the draft is opened instead).
   */
  readonly document: Promise<StartupDocument | null>;
}

/** A file to open at start and its read, which may have failed. */
export interface StartupDocument {
  readonly path: string;
  readonly read: Promise<DocumentFileRead>;
}

async function startupDocument(
  files: Promise<string[]>,
  draft: Promise<KeptDraft | null>,
): Promise<StartupDocument | null> {
  const path = (await files).find(isMarkdownPath);
  if (path === undefined || (await draft)) return null;
  const read = readDocumentFile(path);
  // A failed read is told when the document is opened; until then it is no unhandled rejection.
  read.catch(() => {});
  return { path, read };
}

/** Asks the host for the settings into CONFIG and for the rest of the start's answers. */
export function startupReads(config: ConfigStore): StartupReads {
  // The settings first: the frame waits for them alone.
  const settings = config.loadEntries().then(
    () => null,
    (error: unknown) => `读取设置失败（${failureText(error)}），本次使用默认设置。`,
  );
  const files = invoke('get_startup_files', {}).catch((error: unknown) => {
    console.warn('[dreva-desktop] get_startup_files failed', error);
    return [];
  });
  const sizeLimit = invoke('host_file_size_limit', {}).catch(() => null);
  const draft = DraftKeeper.kept();
  return { settings, files, sizeLimit, draft, document: startupDocument(files, draft) };
}
