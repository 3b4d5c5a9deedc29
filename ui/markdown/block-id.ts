const RANDOM_ALPHABET = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';

/** Content hash of a text: h = h * 31 + unit in 32 bits, unsigned, base 36. */
export function hash(text: string): string {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = ((h << 5) - h + text.charCodeAt(i)) | 0;
  return (h >>> 0).toString(36);
}

/** The hash of several lines joined without separator, without building the joined text. */
export function hashLines(lines: readonly string[], from: number, to: number): string {
  let h = 0;
  for (let l = from; l < to; l++) {
    const line = lines[l];
    for (let i = 0; i < line.length; i++) h = ((h << 5) - h + line.charCodeAt(i)) | 0;
  }
  return (h >>> 0).toString(36);
}

/** n characters drawn uniformly from letters and digits (not for secrets). */
export function randomString(n = 16): string {
  let out = '';
  for (let i = 0; i < n; i++) out += RANDOM_ALPHABET[Math.floor(Math.random() * RANDOM_ALPHABET.length)];
  return out;
}

/** The block id of lines from..to (end excluded): content hash, "_", 16 random characters. */
export function hashCode(lines: readonly string[], from: number, to: number): string {
  return `${hashLines(lines, from, to)}_${randomString(16)}`;
}

/** The content-hash part of a block id (before "_"). */
export function contentHashOf(id: string): string {
  const cut = id.indexOf('_');
  return cut < 0 ? id : id.slice(0, cut);
}
