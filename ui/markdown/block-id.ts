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

// Random bytes are drawn a pool at a time: one call per block made ids a visible part of a parse.
const POOL_SIZE = 4096;
const pool = new Uint8Array(POOL_SIZE);
let poolAt = POOL_SIZE;
// The largest multiple of the alphabet's size a byte holds: bytes at or above it are skipped,
// so every character stays equally likely.
const BYTE_LIMIT = 256 - (256 % RANDOM_ALPHABET.length);
const ALPHABET_CODES = Array.from(RANDOM_ALPHABET, (ch) => ch.charCodeAt(0));
// The characters are ASCII, so Latin-1 turns their codes into a string in one call.
const latin1 = new TextDecoder('latin1');

/** n characters drawn uniformly from letters and digits (not for secrets). */
export function randomString(n = 16): string {
  const codes = new Uint8Array(n);
  let done = 0;
  while (done < n) {
    if (poolAt === POOL_SIZE) {
      crypto.getRandomValues(pool);
      poolAt = 0;
    }
    const byte = pool[poolAt++];
    if (byte < BYTE_LIMIT) codes[done++] = ALPHABET_CODES[byte % RANDOM_ALPHABET.length];
  }
  return latin1.decode(codes);
}

const ID_RANDOM_LENGTH = 16;
// Every block takes its random part from one long random text: a slice of it costs less than
// sixteen draws joined into a string of their own.
const ID_POOL_LENGTH = 4096;
let idPool = '';
let idPoolAt = 0;

function randomIdPart(): string {
  if (idPoolAt + ID_RANDOM_LENGTH > idPool.length) {
    idPool = randomString(ID_POOL_LENGTH);
    idPoolAt = 0;
  }
  idPoolAt += ID_RANDOM_LENGTH;
  return idPool.slice(idPoolAt - ID_RANDOM_LENGTH, idPoolAt);
}

/** The block id of lines from..to (end excluded): content hash, "_", 16 random characters. */
export function hashCode(lines: readonly string[], from: number, to: number): string {
  return `${hashLines(lines, from, to)}_${randomIdPart()}`;
}

/** The content-hash part of a block id (before "_"). */
export function contentHashOf(id: string): string {
  const cut = id.indexOf('_');
  return cut < 0 ? id : id.slice(0, cut);
}
