import { escapeHtml, trimWhitespace } from '../common/text';
import { isSafeUrl } from '../common/url';
import { safeDeclarations } from './document-css';
import { URL_ATTRIBUTES } from './sanitize';

/** What `readAttrListAt` found: the index after "}" and the attribute text, or null. */
export interface AttrListAt {
  next: number;
  attr: string | null;
}

// By character code: a regular expression tested per character was the dearest part of the
// tries at each "{" of a paragraph of script.
const isLetter = (code: number): boolean => (code >= 0x61 && code <= 0x7a) || (code >= 0x41 && code <= 0x5a);
const isNameStart = (code: number): boolean => isLetter(code) || code === 0x5f || code === 0x3a;
const isNameChar = (code: number): boolean =>
  isNameStart(code) || (code >= 0x30 && code <= 0x39) || code === 0x2d;
// What "\s" matches: outside ASCII, rare here, the expression decides.
const isSpace = (text: string, i: number): boolean => {
  const code = text.charCodeAt(i);
  if (code < 0x80) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  return i < text.length && /\s/.test(text[i]);
};

/** The index of the next "}" after i, a backslash passing the character after it; −1 when none. */
export function findClosingBrace(text: string, i: number): number {
  for (let j = i + 1; j < text.length; j++) {
    if (text[j] === '\\') j++;
    else if (text[j] === '}') return j;
  }
  return -1;
}

const BRACE_KEY = 'attr-list:closing-brace';
const UNKNOWN = -2;

/**
 * `findClosingBrace` with the scans remembered in a text's inline cache, so that a run of "{"
 * does not scan to the end of the text once per "{". The answer only depends on where a scan
 * stands (a backslash moves it two characters), so scans that meet share the rest.
 */
export function findClosingBraceCached(text: string, i: number, cache?: Map<string, unknown>): number {
  if (!cache) return findClosingBrace(text, i);
  let memo = cache.get(BRACE_KEY) as Int32Array | undefined;
  if (!memo) {
    memo = new Int32Array(text.length + 2).fill(UNKNOWN);
    cache.set(BRACE_KEY, memo);
  }
  const start = i + 1;
  let j = start;
  let found = -1;
  for (; j < text.length; j += text[j] === '\\' ? 2 : 1) {
    if (memo[j] !== UNKNOWN) {
      found = memo[j];
      break;
    }
    if (text[j] === '}') {
      found = j;
      break;
    }
  }
  for (let k = start; k < j && k < text.length; k += text[k] === '\\' ? 2 : 1) memo[k] = found;
  return found;
}

/**
 * Reads "{...}" after white space from i; attr is null (and next is i) when there is none.
 * cache is the text's inline cache, when the caller has one.
 */
export function readAttrListAt(text: string, i: number, cache?: Map<string, unknown>): AttrListAt {
  let j = i;
  while (isSpace(text, j)) j++;
  if (text[j] !== '{') return { next: i, attr: null };
  const close = findClosingBraceCached(text, j, cache);
  if (close < 0) return { next: i, attr: null };
  const attr = parseAttrList(trimWhitespace(text.slice(j + 1, close)));
  return attr === null ? { next: i, attr: null } : { next: close + 1, attr };
}

/** Reads a quoted value with backslash escapes at i; null when it is not closed. */
function readQuoted(text: string, i: number): { value: string; next: number } | null {
  const quote = text[i];
  let value = '';
  for (let j = i + 1; j < text.length; j++) {
    const ch = text[j];
    if (ch === '\\' && j + 1 < text.length) value += text[++j];
    else if (ch === quote) return { value, next: j + 1 };
    else value += ch;
  }
  return null;
}

function readValue(text: string, i: number): { value: string; next: number } | null {
  if (text[i] === '"' || text[i] === "'") return readQuoted(text, i);
  let j = i;
  while (j < text.length && !isSpace(text, j)) j++;
  return { value: text.slice(i, j), next: j };
}

/** The attribute text of ".class #id name=value" items; null when the text is not a valid list. */
export function parseAttrList(text: string): string | null {
  const classes: string[] = [];
  const attrs: string[] = [];
  let i = 0;
  for (;;) {
    while (isSpace(text, i)) i++;
    if (i >= text.length) break;
    const ch = text[i];
    if (ch === '.' || ch === '#') {
      let j = i + 1;
      while (isNameChar(text.charCodeAt(j))) j++;
      if (j === i + 1) return null;
      const name = text.slice(i + 1, j);
      if (ch === '.') classes.push(name);
      else attrs.push(`id="${escapeHtml(name)}"`);
      i = j;
      continue;
    }
    if (!isNameStart(text.charCodeAt(i))) return null;
    let j = i + 1;
    while (isNameChar(text.charCodeAt(j))) j++;
    const name = text.slice(i, j);
    i = j;
    while (isSpace(text, i)) i++;
    if (text[i] !== '=') {
      if (!name.toLowerCase().startsWith('on')) attrs.push(name);
      continue;
    }
    i++;
    while (isSpace(text, i)) i++;
    if (i >= text.length) return null;
    const value = readValue(text, i);
    if (!value) return null;
    i = value.next;
    const lower = name.toLowerCase();
    // Event handlers are dropped with their value.
    if (lower.startsWith('on')) continue;
    if (lower === 'class') classes.push(...value.value.split(/\s+/).filter(Boolean));
    else if (lower === 'style') attrs.push(`${name}="${escapeHtml(safeDeclarations(value.value))}"`);
    else if (!URL_ATTRIBUTES.has(lower) || isSafeUrl(value.value))
      attrs.push(`${name}="${escapeHtml(value.value)}"`);
  }
  if (classes.length > 0) attrs.push(`class="${escapeHtml(classes.join(' '))}"`);
  return attrs.join(' ');
}
