import { invoke } from '../host/invoke';
import { addressAfterMarker, noAddressMessage, outputLines } from './tool-output';
import { Uploader } from './uploader';
import type { UploadResult } from './upload-result';

/** Failure of the uPic mode on any system but macOS. */
export const UPIC_MACOS_ONLY_MESSAGE = 'uPic 仅支持 macOS';
/** Failure when uPic is neither set nor installed. */
export const UPIC_NOT_FOUND_MESSAGE = '未找到 uPic，请安装到 /Applications，或配置 upload.upicPath';
/** Failure of a uPic run that printed no address at all. */
export const UPIC_NO_URL_MESSAGE = 'uPic 未返回 URL';

const UPIC_APPLICATION = '/Applications/uPic.app/Contents/MacOS/uPic';

/** The uploaded address in uPic's output: the first after its "Output URL" line, else the last. */
export function parseUPicOutput(stdout: string, stderr: string): string {
  const lines = outputLines(stdout);
  const url = addressAfterMarker(lines, (line) => /^output url:?$/i.test(line));
  if (url === undefined) throw new Error(noAddressMessage(stdout, stderr, UPIC_NO_URL_MESSAGE));
  return url;
}

/** Uploads through uPic's command line ("uPic -u FILE"), which exists on macOS only. */
export class UPicUploader extends Uploader {
  /** The program to run: the setting as it is, else the installed application. */
  async resolveUPic(): Promise<string> {
    const configured = this.setting('upload.upicPath');
    if (configured) return configured;
    if (await invoke('fs_exists', { path: UPIC_APPLICATION })) return UPIC_APPLICATION;
    throw new Error(UPIC_NOT_FOUND_MESSAGE);
  }

  async upload(stagedPath: string, displayName: string): Promise<UploadResult> {
    if (this.platform !== 'darwin') throw new Error(UPIC_MACOS_ONLY_MESSAGE);
    const { stdout, stderr } = await this.runCommand(await this.resolveUPic(), ['-u', stagedPath]);
    return { url: parseUPicOutput(stdout, stderr), msg: displayName };
  }
}
