import { currentPlatform, joinPath, type Platform } from '../core/paths';
import { invoke } from '../host/invoke';
import { LocalUploader } from './local-uploader';
import { PicGoUploader } from './picgo-uploader';
import { ScriptUploader } from './script-uploader';
import { UPicUploader } from './upic-uploader';
import type { SettingsReader } from '../core/settings-reader';
import { safeFileName, type Uploader } from './uploader';
import type { UploadFile, UploadResult } from './upload-result';

/** Failure while `upload.mode` is "off". */
export const UPLOADS_OFF_MESSAGE = '文件上传已禁用';
/** Failure for a document that has no path yet. */
export const UNSAVED_DOCUMENT_MESSAGE = '请先保存文档后再上传本地文件';
/** Start of the failure for a mode without an uploader; the mode follows. */
export const UNKNOWN_MODE_MESSAGE = '未知上传模式: ';

const uploaders: Record<string, new (path: string, config: SettingsReader, platform: Platform) => Uploader> =
  {
    local: LocalUploader,
    script: ScriptUploader,
    picgo: PicGoUploader,
    upic: UPicUploader,
  };

/** The name a file is staged under: its safe form, "file" when that leaves nothing usable. */
export function stagedFileName(name: string): string {
  const safe = safeFileName(name);
  // "." and ".." would name the staging folder or its parent instead of a file in it.
  return /^\.*$/.test(safe) ? 'file' : safe;
}

function randomSuffix(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(8));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function asError(error: unknown): Error {
  return error instanceof Error ? error : new Error(String(error));
}

// The staging copy is ours; a failure names the user's file instead.
function namingUserFile(error: unknown, staged: string, name: string): Error {
  const failure = asError(error);
  if (!failure.message.includes(staged)) return failure;
  return new Error(failure.message.split(staged).join(name));
}

/** One upload of one file with the settings as they are now; every failure is an Error with the text to show. */
export class UploadService {
  constructor(
    readonly documentPath: string,
    readonly config: SettingsReader,
    private readonly platform: Platform = currentPlatform(),
  ) {}

  /** A new uploader of the mode. */
  createUploader(mode: unknown): Uploader {
    const make = typeof mode === 'string' && Object.hasOwn(uploaders, mode) ? uploaders[mode] : undefined;
    if (!make) throw new Error(UNKNOWN_MODE_MESSAGE + String(mode));
    return new make(this.documentPath, this.config, this.platform);
  }

  /** Stages the file in a folder of its own, hands it to the mode's uploader and removes the folder again. */
  async upload(file: UploadFile): Promise<UploadResult> {
    const mode = this.config.getItem('upload.mode');
    if (mode === 'off') throw new Error(UPLOADS_OFF_MESSAGE);
    if (!this.documentPath) throw new Error(UNSAVED_DOCUMENT_MESSAGE);
    const uploader = this.createUploader(mode);
    const stagedName = stagedFileName(file.name);
    let staging: string;
    try {
      staging = await this.makeStagingFolder();
    } catch (error) {
      throw asError(error);
    }
    const stagedPath = joinPath(staging, stagedName);
    try {
      await invoke('fs_write_file', { path: stagedPath, data: file.bytes });
      return await uploader.upload(stagedPath, file.name || stagedName);
    } catch (error) {
      throw namingUserFile(error, stagedPath, file.name || stagedName);
    } finally {
      await invoke('fs_remove', { path: staging, options: { recursive: true } }).catch(() => undefined);
    }
  }

  // Inside the run's private temporary folder, under a name nobody can guess, made exclusively: a
  // folder that already exists fails the upload and is never written into or removed.
  private async makeStagingFolder(): Promise<string> {
    const temp = await invoke('path_resolve_directory', { directory: 'temp' });
    const staging = joinPath(temp, `dreva-upload-${Date.now()}-${randomSuffix()}`);
    await invoke('fs_mkdir', { path: staging, options: { recursive: false, mode: 0o700 } });
    return staging;
  }
}
