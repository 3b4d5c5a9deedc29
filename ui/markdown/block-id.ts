const RANDOM_ALPHABET = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';

/** Content hash of a text: h = h * 31 + unit in 32 bits, unsigned, base 36. */
export function hash(text: string): string {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = ((h << 5) - h + text.charCodeAt(i)) | 0;
  return (h >>> 0).toString(36);
}

// Powers of 31 for four units a step (all below 2^32).
const P1 = 31;
const P2 = 31 * 31;
const P3 = 31 * 31 * 31;
const P4 = 31 * 31 * 31 * 31;

// h carried on over the units of text from i to end.
function unitsHash(h: number, text: string, i: number, end: number): number {
  // Four units a step: h·31⁴ + a·31³ + b·31² + c·31 + d is the same number modulo 2^32 as
  // four single steps, with one multiplication of h on the chain instead of four.
  for (; i + 4 <= end; i += 4) {
    h =
      (Math.imul(h, P4) +
        Math.imul(text.charCodeAt(i), P3) +
        Math.imul(text.charCodeAt(i + 1), P2) +
        Math.imul(text.charCodeAt(i + 2), P1) +
        text.charCodeAt(i + 3)) |
      0;
  }
  for (; i < end; i++) h = ((h << 5) - h + text.charCodeAt(i)) | 0;
  return h;
}

function linesHash(lines: readonly string[], from: number, to: number): number {
  let h = 0;
  for (let l = from; l < to; l++) h = unitsHash(h, lines[l], 0, lines[l].length);
  return h >>> 0;
}

/** The hash of several lines joined without separator, without building the joined text. */
export function hashLines(lines: readonly string[], from: number, to: number): string {
  return linesHash(lines, from, to).toString(36);
}

// Random bytes are drawn a pool at a time: one call per block made ids a visible part of a parse,
// and each call costs more than the bytes it fills, so a pool is the most one call may fill.
const POOL_SIZE = 65536;
const pool = new Uint8Array(POOL_SIZE);
// The largest multiple of the alphabet's size a byte holds: bytes at or above it are skipped,
// so every character stays equally likely.
const BYTE_LIMIT = 256 - (256 % RANDOM_ALPHABET.length);
// Each byte's alphabet code, 0 for the bytes that are skipped.
const BYTE_CODES = Uint8Array.from({ length: 256 }, (_, byte) =>
  byte < BYTE_LIMIT ? RANDOM_ALPHABET.charCodeAt(byte % RANDOM_ALPHABET.length) : 0,
);
const DIGIT_CODES = Array.from('0123456789abcdefghijklmnopqrstuvwxyz', (ch) => ch.charCodeAt(0));
const UNDERSCORE = 0x5f;
// The smallest number of each count of base-36 digits: 36 to the power count - 1.
const DIGIT_LIMITS = Array.from({ length: 7 }, (_, k) => 36 ** k);
// The pool's kept bytes as alphabet codes, made a pool at a time, so that an id takes its
// sixteen characters without a test or a division each.
const codes = new Uint8Array(POOL_SIZE);
let codesAt = 0;
let codesEnd = 0;
// The characters are ASCII, so Latin-1 turns their codes into a string in one call.
const latin1 = new TextDecoder('latin1');
// Character codes of the id being written, one list per count of hash digits (1 to 7): one
// fromCharCode call makes it one flat string, where pieces joined by + would leave a string of
// three objects behind every block, and a list never resized stays on the fast path.
const ID_CODES: number[][] = Array.from({ length: 8 }, (_, digits) =>
  Array.from({ length: digits + 17 }, () => 0),
);

function refillCodes(): void {
  crypto.getRandomValues(pool);
  let n = 0;
  for (let i = 0; i < POOL_SIZE; i++) {
    const code = BYTE_CODES[pool[i]];
    if (code !== 0) codes[n++] = code;
  }
  codesAt = 0;
  codesEnd = n;
}

// The code of one character drawn uniformly from the alphabet.
function randomCode(): number {
  while (codesAt === codesEnd) refillCodes();
  return codes[codesAt++];
}

/** n characters drawn uniformly from letters and digits (not for secrets). */
export function randomString(n = 16): string {
  const out = new Uint8Array(n);
  for (let i = 0; i < n; i++) out[i] = randomCode();
  return latin1.decode(out);
}

/** The block id of lines from..to (end excluded): content hash, "_", 16 random characters. */
export function hashCode(lines: readonly string[], from: number, to: number): string {
  return blockId(linesHash(lines, from, to));
}

/**
 * hashCode of lines from..to of a text whose line l runs from starts[l] to starts[l + 1] - 1
 * (a line feed after each). Reading the text itself is faster than reading its lines, which
 * are slices of it.
 */
export function hashCodeOfText(text: string, starts: Int32Array, from: number, to: number): string {
  let h = 0;
  for (let l = from; l < to; l++) h = unitsHash(h, text, starts[l], starts[l + 1] - 1);
  return blockId(h >>> 0);
}

// 31 to the power n, modulo 2^32: the factor a hash is carried over n units by.
function power31(n: number): number {
  let result = 1;
  let base = P1;
  for (let e = n; e > 0; e >>>= 1) {
    if (e & 1) result = Math.imul(result, base);
    base = Math.imul(base, base);
  }
  return result;
}

/** Lines shorter than this are hashed as they stand: a look into the memo costs more. */
const MEMO_LINE_UNITS = 4096;
/** The most units a line may hold before a remembered line that it ends in. */
const MEMO_MARKER_UNITS = 64;
/** How many of the last long lines are remembered. */
const MEMO_LINES = 2;

/**
 * The block ids of one parse, with the content hashes of the last long lines it hashed: a
 * quote's lines are hashed level by level from the innermost out, each the line inside it behind
 * a marker or two, so a line that ends in a remembered one costs the units before it, not its
 * length again. A hundred thousand ">" nest 32 quotes, each hashed over the whole line, which
 * was nearly all of the parse.
 */
export class BlockIds {
  private readonly texts: string[] = [];
  private readonly hashes: number[] = [];

  /** `hashCode` of lines from..to. */
  ofLines(lines: readonly string[], from: number, to: number): string {
    let h = 0;
    for (let l = from; l < to; l++) h = this.carry(h, lines[l], 0, lines[l].length);
    return blockId(h >>> 0);
  }

  /** `hashCodeOfText` of lines from..to. */
  ofText(text: string, starts: Int32Array, from: number, to: number): string {
    let h = 0;
    for (let l = from; l < to; l++) h = this.carry(h, text, starts[l], starts[l + 1] - 1);
    return blockId(h >>> 0);
  }

  // H carried on over the units of TEXT from I to END, a long stretch by way of the memo.
  private carry(h: number, text: string, i: number, end: number): number {
    const length = end - i;
    if (length < MEMO_LINE_UNITS) return unitsHash(h, text, i, end);
    const own = this.lineHash(text, i, end);
    return (Math.imul(h, power31(length)) + own) | 0;
  }

  private lineHash(text: string, i: number, end: number): number {
    const length = end - i;
    let own: number | null = null;
    for (let k = this.texts.length - 1; k >= 0 && own === null; k--) {
      const known = this.texts[k];
      const markers = length - known.length;
      if (markers < 0 || markers > MEMO_MARKER_UNITS || !text.endsWith(known, end)) continue;
      own = (Math.imul(unitsHash(0, text, i, i + markers), power31(known.length)) + this.hashes[k]) | 0;
    }
    own ??= unitsHash(0, text, i, end);
    if (this.texts.length === MEMO_LINES) {
      this.texts.shift();
      this.hashes.shift();
    }
    this.texts.push(i === 0 && end === text.length ? text : text.slice(i, end));
    this.hashes.push(own);
    return own;
  }
}

function blockId(h: number): string {
  // The hash's base-36 digits as toString(36) writes them, most significant first.
  let digits = 1;
  while (digits < DIGIT_LIMITS.length && h >= DIGIT_LIMITS[digits]) digits++;
  const idCodes = ID_CODES[digits];
  // The first step may need all 32 bits; after it the rest fits a small integer.
  let rest = Math.floor(h / 36);
  idCodes[digits - 1] = DIGIT_CODES[h - rest * 36];
  for (let i = digits - 2; i >= 0; i--) {
    const next = (rest / 36) | 0;
    idCodes[i] = DIGIT_CODES[rest - next * 36];
    rest = next;
  }
  idCodes[digits] = UNDERSCORE;
  for (let i = digits + 1; i < idCodes.length; i++) idCodes[i] = randomCode();
  return String.fromCharCode.apply(null, idCodes);
}

/** The content-hash part of a block id (before "_"). */
export function contentHashOf(id: string): string {
  const cut = id.indexOf('_');
  return cut < 0 ? id : id.slice(0, cut);
}
