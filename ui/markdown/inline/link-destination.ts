import { isAsciiPunctuation, skipSpaces, toWellFormed } from '../common/text';
import { decodeEntities, unescapeBackslashes } from '../common/url';
import { nextIndexOf, nextUnescaped, rawDestinationEnd, type ScanCache } from './text-scan';

/** A scanned destination and the index after it. */
export interface ScannedDestination {
  href: string;
  next: number;
}

/** A scanned title; `closed` is false when the text ended before its closing character. */
export interface ScannedTitle {
  title: string;
  next: number;
  closed: boolean;
}

/** The tail of an inline link or image: normalised destination and title, and the index after ")". */
export interface InlineLinkTail {
  href: string;
  title: string;
  next: number;
}

/** Reads "<...>" at i; null on a line feed, a second "<" or the end of the text. */
export function scanAngleDestination(text: string, i: number): ScannedDestination | null {
  for (let j = i + 1; j < text.length; j++) {
    const ch = text[j];
    if (ch === '\n' || ch === '<') return null;
    if (ch === '\\' && isAsciiPunctuation(text[j + 1])) j++;
    else if (ch === '>') return { href: text.slice(i + 1, j), next: j + 1 };
  }
  return null;
}

const isDestinationEnd = (ch: string): boolean =>
  ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r' || ch === '\u000b' || ch === '\f';

/** Reads a destination without brackets: balanced parentheses, ended by white space. */
export function scanRawDestination(text: string, i: number, cache?: ScanCache): ScannedDestination {
  // The tables pair backslashes from the start of the text: the same pairs as a walk from i
  // unless i stands inside a run of backslashes.
  if (cache && text[i - 1] !== '\\') {
    const end = rawDestinationEnd(text, i, cache);
    return { href: text.slice(i, end), next: end };
  }
  let depth = 0;
  let j = i;
  for (; j < text.length; j++) {
    const ch = text[j];
    if (ch === '\\' && isAsciiPunctuation(text[j + 1])) j++;
    else if (ch === '(') depth++;
    else if (ch === ')') {
      if (depth === 0) break;
      depth--;
    } else if (isDestinationEnd(ch)) break;
  }
  return { href: text.slice(i, j), next: j };
}

export const TITLE_CLOSERS: Readonly<Record<string, string>> = { '"': '"', "'": "'", '(': ')' };

/** Reads a title in double quotes, single quotes or parentheses at i. */
export function scanLinkTitle(text: string, i: number, cache?: ScanCache): ScannedTitle | null {
  const closer = TITLE_CLOSERS[text[i]];
  if (closer === undefined) return null;
  // The closers are punctuation, so "a backslash passes the next character" is "not escaped".
  const j = nextUnescaped(text, closer, i + 1, cache);
  if (j < 0) return { title: '', next: i, closed: false };
  return { title: text.slice(i + 1, j), next: j + 1, closed: true };
}

/** Whether "<" at i opens an angle destination that a line feed breaks before its ">". */
export function isBrokenAngleDestination(text: string, i: number): boolean {
  for (let j = i + 1; j < text.length; j++) {
    const ch = text[j];
    if (ch === '\n') return true;
    if (ch === '\\' && isAsciiPunctuation(text[j + 1])) j++;
    else if (ch === '>' || ch === '<') return false;
  }
  return false;
}

/** Reads "(destination title)" at i, text[i] being "("; null when it is not a valid tail. */
export function parseInlineLinkTail(text: string, i: number, cache?: ScanCache): InlineLinkTail | null {
  let j = skipSpaces(text, i + 1, true);
  if (j >= text.length) return null;
  let destination: ScannedDestination | null;
  if (text[j] === '<') {
    destination = scanAngleDestination(text, j);
    if (!destination) return null;
  } else {
    destination = scanRawDestination(text, j, cache);
  }
  j = skipSpaces(text, destination.next, true);
  let title = '';
  const scanned = scanLinkTitle(text, j, cache);
  if (scanned) {
    if (!scanned.closed) return null;
    title = scanned.title;
    j = scanned.next;
  }
  j = skipSpaces(text, j, true, Infinity);
  if (text[j] !== ')') return null;
  return {
    href: normalizeLinkDestination(destination.href),
    title: normalizeLinkTitle(title),
    next: j + 1,
  };
}

/** The end of "(<broken destination> title)" at i, whose source shows as text; −1 otherwise. */
export function scanLiteralLinkTail(text: string, i: number, cache?: ScanCache): number {
  let j = skipSpaces(text, i + 1, true);
  if (text[j] !== '<' || !isBrokenAngleDestination(text, j)) return -1;
  const gt = nextIndexOf(text, '>', j + 1, cache);
  if (gt < 0) return -1;
  j = skipSpaces(text, gt + 1, true);
  const title = scanLinkTitle(text, j, cache);
  if (title) {
    if (!title.closed) return -1;
    j = title.next;
  }
  j = skipSpaces(text, j, true, Infinity);
  return text[j] === ')' ? j + 1 : -1;
}

const URL_SAFE = /[A-Za-z0-9@\-._~:/?#!$&'()*+,;=]/;
const PERCENT_ESCAPE = /^%[0-9A-Fa-f]{2}/;
// A destination of URL-safe characters only (no "%", no escape, no entity) stays as written.
const PLAIN_DESTINATION = /^[A-Za-z0-9@\-._~:/?#!$'()*+,;=]*$/;

/** The destination as an href: escapes and references resolved, the rest percent-encoded as UTF-8. */
export function normalizeLinkDestination(text: string): string {
  // One test instead of a walk of each character: a document's definitions are mostly plain.
  if (PLAIN_DESTINATION.test(text)) return text;
  // A lone surrogate cannot be encoded as UTF-8: it becomes U+FFFD instead of throwing.
  const decoded = toWellFormed(decodeEntities(unescapeBackslashes(text)));
  // The runs that stay as they are go over in one slice each: a string built a character at a
  // time left a piece of garbage per character of every link of a document.
  let out = '';
  let run = 0;
  for (let i = 0; i < decoded.length;) {
    const ch = decoded[i];
    if (ch === '%' && PERCENT_ESCAPE.test(decoded.slice(i, i + 3))) {
      i += 3;
    } else if (URL_SAFE.test(ch)) {
      i++;
    } else {
      const codePoint = String.fromCodePoint(decoded.codePointAt(i) as number);
      out += decoded.slice(run, i) + encodeURIComponent(codePoint);
      i += codePoint.length;
      run = i;
    }
  }
  return run === 0 ? decoded : out + decoded.slice(run);
}

/** The title as shown: escapes and references resolved. */
export function normalizeLinkTitle(text: string): string {
  return decodeEntities(unescapeBackslashes(text));
}
