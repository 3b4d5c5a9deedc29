import { splitCommandWords } from './split-command-words';
import { outputLines } from './tool-output';
import { isUrl, Uploader } from './uploader';
import type { UploadResult } from './upload-result';

/** Failure of the script mode without a script. */
export const NO_SCRIPT_MESSAGE = '未配置 upload.script';
/** Failure of a script that printed nothing, neither output nor errors. */
export const SILENT_SCRIPT_MESSAGE = '上传脚本未输出结果';

/** The address in a script's output: its first non-empty line, which must be an address. */
export function parseTyporaOutput(stdout: string, stderr: string, displayName: string): UploadResult {
  const [first] = outputLines(stdout);
  if (first === undefined) throw new Error(stderr.trim() || SILENT_SCRIPT_MESSAGE);
  if (!isUrl(first)) throw new Error(first);
  return { url: first, msg: displayName };
}

/** Runs the user's command line, without a shell, with the staged path as its last argument. */
export class ScriptUploader extends Uploader {
  async upload(stagedPath: string, displayName: string): Promise<UploadResult> {
    const script = this.setting('upload.script');
    if (!script) throw new Error(NO_SCRIPT_MESSAGE);
    const [program, ...args] = splitCommandWords(script);
    const { stdout, stderr } = await this.runCommand(program, [...args, stagedPath]);
    return parseTyporaOutput(stdout, stderr, displayName);
  }
}
