import { basename, currentPlatform, dirname, extname, type Platform } from '../core/paths';
import type { SettingsReader } from '../core/settings-reader';
import type { CommandOutput } from '../host/commands';
import { invoke } from '../host/invoke';
import type { UploadResult } from './upload-result';

/** The settings key of the tools' time-out and its default. */
const TIMEOUT_SETTING = 'upload.timeoutMs';
const DEFAULT_TIMEOUT_MS = 60000;

/** Every run of characters a file name should not carry becomes one "_" (ideographs stay). */
export function safeFileName(name: string): string {
  return name.replace(/[^A-Za-z0-9_.\-\u4e00-\u9fff]+/gu, '_');
}

/** True for an absolute http or https address. */
export function isUrl(text: string): boolean {
  return /^https?:\/\//i.test(text);
}

/** The base of the uploaders: the document's folder, the tools' time-out and the helpers they share. */
export abstract class Uploader {
  constructor(
    readonly documentPath: string,
    readonly config: SettingsReader,
    readonly platform: Platform = currentPlatform(),
  ) {}

  /** The tools' time-out in ms: the setting, at least 1000; a setting that is not a number counts as the default. */
  get timeoutMs(): number {
    const value = this.config.getItem(TIMEOUT_SETTING);
    return Math.max(1000, typeof value === 'number' && Number.isFinite(value) ? value : DEFAULT_TIMEOUT_MS);
  }

  /** The document's folder, with forward slashes; "/" for a document at the root. */
  get documentDir(): string {
    return dirname(this.documentPath);
  }

  /** A settings text, trimmed; "" when it is not a text. */
  protected setting(key: string): string {
    const value = this.config.getItem(key);
    return typeof value === 'string' ? value.trim() : '';
  }

  /** Runs a tool in the document's folder under the time-out; a refusal of the host passes on unchanged. */
  runCommand(command: string | undefined, args: string[]): Promise<CommandOutput> {
    // A command line of nothing but quotes has no program: the host refuses the missing key itself.
    const request = { command, args, cwd: this.documentDir, timeoutMs: this.timeoutMs };
    return invoke(
      'run_command',
      request as { command: string; args: string[]; cwd: string; timeoutMs: number },
    );
  }

  /** True for an absolute http or https address. */
  isUrl(text: string): boolean {
    return isUrl(text);
  }

  /** A name for a copy: the name's safe stem, "-", the time in ms, and its extension. */
  uniqueFileName(name: string, now: number = Date.now()): string {
    const ext = extname(name);
    const stem = basename(name, ext) || 'file';
    return `${safeFileName(stem)}-${now}${ext}`;
  }

  /** Uploads the staged file; `displayName` becomes the answer's `msg`. */
  abstract upload(stagedPath: string, displayName: string): Promise<UploadResult>;
}
