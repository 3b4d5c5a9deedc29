/** Characters that count as white space for trimming and for whitespace runs. */
export const WHITESPACE_CHARS =
  '\t\n\u000b\f\r \u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000\ufeff';

const WHITESPACE_SET = new Set(WHITESPACE_CHARS);
const SPACE_CODE = 0x20;
const DELETE_CODE = 0x7f;
const WHITESPACE_RUN = new RegExp(`[${WHITESPACE_CHARS}]+`, 'g');

/** Whether a character is in the trimming white-space set. */
export function isUnicodeWhitespace(ch: string | undefined): boolean {
  if (ch === undefined) return false;
  // Printable ASCII, most of what is asked, is never white space: no set lookup for it.
  const code = ch.charCodeAt(0);
  if (code > SPACE_CODE && code < DELETE_CODE) return false;
  return WHITESPACE_SET.has(ch);
}

/** Whether the text is empty or white space only, as trimWhitespace sees it. */
export function isWhitespaceOnly(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (!isUnicodeWhitespace(text[i])) return false;
  return true;
}

/** Trims the white-space set (not JavaScript's own, which differs) from both ends. */
export function trimWhitespace(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && WHITESPACE_SET.has(text[start])) start++;
  while (end > start && WHITESPACE_SET.has(text[end - 1])) end--;
  return text.slice(start, end);
}

/** Escapes a value for HTML text and double-quoted attributes; the apostrophe stays. */
export function escapeHtml(value: unknown): string {
  const text = typeof value === 'string' ? value : String(value);
  // Most text has nothing to escape; the search skips it in one native pass.
  const first = text.search(HTML_SPECIAL);
  if (first < 0) return text;
  // A scan with slices, not a replace with a callback: code blocks are full of "<" and "&".
  let out = '';
  let from = 0;
  let pieces = 0;
  for (let i = first; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code > GREATER_THAN) continue;
    let entity: string;
    if (code === AMPERSAND) entity = '&amp;';
    else if (code === LESS_THAN) entity = '&lt;';
    else if (code === GREATER_THAN) entity = '&gt;';
    else if (code === QUOTE) entity = '&quot;';
    else continue;
    // Text dense with them would leave a string of two objects per character behind, which
    // outlives the render: the rest goes through native replaces, which write one flat string.
    if (++pieces > MAX_SLICED_ENTITIES) return out + escapeDense(text.slice(from));
    out += i > from ? text.slice(from, i) + entity : entity;
    from = i + 1;
  }
  return from < text.length ? out + text.slice(from) : out;
}

function escapeDense(text: string): string {
  let out = text;
  if (out.includes('&')) out = out.replace(/&/g, '&amp;');
  if (out.includes('<')) out = out.replace(/</g, '&lt;');
  if (out.includes('>')) out = out.replace(/>/g, '&gt;');
  if (out.includes('"')) out = out.replace(/"/g, '&quot;');
  return out;
}

const HTML_SPECIAL = /[&<>"]/;
const MAX_SLICED_ENTITIES = 32;
const AMPERSAND = 0x26;
const LESS_THAN = 0x3c;
const GREATER_THAN = 0x3e;
const QUOTE = 0x22;

/** The text without one line feed at its end, when it ends with one. */
export function withoutFinalLineFeed(text: string): string {
  return text.endsWith('\n') ? text.slice(0, -1) : text;
}

/** A blank, name="escaped value"; nothing when the value is empty or absent. */
export function htmlAttr(name: string, value: unknown): string {
  if (value === undefined || value === null || value === '') return '';
  return ` ${name}="${escapeHtml(value)}"`;
}

/** The 32 ASCII punctuation characters. */
export function isAsciiPunctuation(ch: string | undefined): boolean {
  if (ch === undefined || ch.length === 0) return false;
  const c = ch.charCodeAt(0);
  return (
    (c >= 0x21 && c <= 0x2f) ||
    (c >= 0x3a && c <= 0x40) ||
    (c >= 0x5b && c <= 0x60) ||
    (c >= 0x7b && c <= 0x7e)
  );
}

/** Whether the character at index is preceded by an odd number of backslashes. */
export function isEscaped(text: string, index: number): boolean {
  let count = 0;
  for (let i = index - 1; i >= 0 && text[i] === '\\'; i--) count++;
  return count % 2 === 1;
}

/** Result of reading a backslash escape. */
export interface BackslashEscape {
  value: string;
  nextIndex: number;
}

/** Reads a backslash escape at index; nothing before a line feed (that is a hard break). */
export function readBackslashEscape(text: string, index: number): BackslashEscape | null {
  if (text[index] !== '\\') return null;
  if (index + 1 >= text.length) return { value: '\\', nextIndex: index + 1 };
  const next = text[index + 1];
  if (next === '\n') return null;
  if (isAsciiPunctuation(next)) return { value: next, nextIndex: index + 2 };
  return { value: '\\', nextIndex: index + 1 };
}

/** A line made only of spaces, tabs, line feeds and carriage returns (the empty line too). */
export function isBlankLine(line: string): boolean {
  return isBlankFrom(line, 0);
}

/** isBlankLine of the line's rest from index from, without cutting it out. */
export function isBlankFrom(line: string, from: number): boolean {
  for (let i = from; i < line.length; i++) {
    const ch = line[i];
    if (ch !== ' ' && ch !== '\t' && ch !== '\n' && ch !== '\r') return false;
  }
  return true;
}

/** The lines without leading and trailing lines that are empty after trimming. */
export function trimBlankLines(lines: readonly string[]): string[] {
  let start = 0;
  let end = lines.length;
  while (start < end && isWhitespaceOnly(lines[start])) start++;
  while (end > start && isWhitespaceOnly(lines[end - 1])) end--;
  return lines.slice(start, end);
}

/** The key form of a link label: trimmed, lower-cased (not case-folded), white-space runs as one blank. */
export function normalizeLabel(label: string): string {
  return trimWhitespace(label).toLowerCase().replace(WHITESPACE_RUN, ' ');
}

/** Moves past spaces, tabs, vertical tabs and form feeds, and optionally a bounded number of line ends. */
export function skipSpaces(text: string, index: number, allowNewline = false, maxNewlines = 1): number {
  let i = index;
  let newlines = 0;
  while (i < text.length) {
    const ch = text[i];
    if (ch === ' ' || ch === '\t' || ch === '\u000b' || ch === '\f') {
      i++;
    } else if (ch === '\n' || ch === '\r') {
      if (!allowNewline || newlines >= maxNewlines) break;
      i += ch === '\r' && text[i + 1] === '\n' ? 2 : 1;
      newlines++;
    } else {
      break;
    }
  }
  return i;
}

/**
 * Makes a text well-formed UTF-16: lone surrogates become U+FFFD, so encodeURIComponent and
 * other encoders never throw on document text.
 */
export function toWellFormed(text: string): string {
  return text.replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '\ufffd');
}

/** How many characters the two texts have in common from `from` on, `limit` at most. */
export function commonPrefixLength(a: string, b: string, from: number, limit: number): number {
  let n = 0;
  // Long equal stretches are compared natively, a block at a time.
  for (
    let step = 4096;
    n + step <= limit && a.slice(from + n, from + n + step) === b.slice(from + n, from + n + step);
  ) {
    n += step;
  }
  while (n < limit && a.charCodeAt(from + n) === b.charCodeAt(from + n)) n++;
  return n;
}

/** How many characters the two texts have in common right before aEnd and bEnd, `limit` at most. */
export function commonSuffixLength(a: string, aEnd: number, b: string, bEnd: number, limit: number): number {
  let n = 0;
  for (
    let step = 4096;
    n + step <= limit && a.slice(aEnd - n - step, aEnd - n) === b.slice(bEnd - n - step, bEnd - n);
  ) {
    n += step;
  }
  while (n < limit && a.charCodeAt(aEnd - n - 1) === b.charCodeAt(bEnd - n - 1)) n++;
  return n;
}
