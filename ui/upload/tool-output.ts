// Reading an address out of what an upload tool printed. A line counts whole, after trimming.
import { isUrl } from './uploader';

/** The non-empty lines of a tool's output, trimmed. */
export function outputLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

/** The first address after the first marker line, else the last address of all; undefined when there is none. */
export function addressAfterMarker(lines: string[], isMarker: (line: string) => boolean): string | undefined {
  const marker = lines.findIndex(isMarker);
  if (marker >= 0) {
    const after = lines.slice(marker + 1).find(isUrl);
    if (after !== undefined) return after;
  }
  return lines.findLast(isUrl);
}

/** The failure text of a tool that printed no address: its errors, else its output, else `fallback`. */
export function noAddressMessage(stdout: string, stderr: string, fallback: string): string {
  return stderr.trim() || stdout.trim() || fallback;
}
