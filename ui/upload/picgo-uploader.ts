import { invoke } from '../host/invoke';
import { addressAfterMarker, noAddressMessage, outputLines } from './tool-output';
import { Uploader } from './uploader';
import type { UploadResult } from './upload-result';
import type { Platform } from '../core/paths';

/** Failure of a PicGo run that printed no address at all. */
export const PICGO_NO_URL_MESSAGE = 'PicGo 未返回 URL';

const SUCCESS_MARKER = '[picgo success]';

/** Where PicGo is looked for when no path is set: the macOS application, then the name on PATH. */
export function defaultCandidates(platform: Platform): string[] {
  return platform === 'darwin' ? ['/Applications/PicGo.app/Contents/MacOS/PicGo', 'picgo'] : ['picgo'];
}

/** The uploaded address in PicGo's output and errors: the first after its success line, else the last. */
export function parsePicgoOutput(stdout: string, stderr: string): string {
  const lines = outputLines(stdout + '\n' + stderr);
  const url = addressAfterMarker(lines, (line) => line.toLowerCase().includes(SUCCESS_MARKER));
  if (url === undefined) throw new Error(noAddressMessage(stdout, stderr, PICGO_NO_URL_MESSAGE));
  return url;
}

/** Uploads through the PicGo command line ("picgo upload FILE"). */
export class PicGoUploader extends Uploader {
  /** The program to run: the setting as it is, else the first candidate that can be started. */
  async resolvePicgo(): Promise<string> {
    const configured = this.setting('upload.picgoPath');
    if (configured) return configured;
    for (const candidate of defaultCandidates(this.platform)) {
      // A bare name is looked up on PATH by the host when it starts the program.
      if (!/[/\\]/.test(candidate) || (await invoke('fs_exists', { path: candidate }))) return candidate;
    }
    return 'picgo';
  }

  async upload(stagedPath: string, displayName: string): Promise<UploadResult> {
    const { stdout, stderr } = await this.runCommand(await this.resolvePicgo(), ['upload', stagedPath]);
    return { url: parsePicgoOutput(stdout, stderr), msg: displayName };
  }
}
