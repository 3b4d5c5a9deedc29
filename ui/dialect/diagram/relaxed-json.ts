/** Message of a string without its closing quote. */
export const UNTERMINATED_STRING = 'unterminated string';
/** Prefix of the message of an identifier that is neither a key nor a JSON literal. */
export const UNSUPPORTED_TOKEN = 'unsupported token: ';
/** Message of a number that does not match the number pattern. */
export const BAD_NUMBER = 'bad number';
/** Prefix of the message of a character that starts no token. */
export const UNSUPPORTED_CHAR = 'unsupported char: ';

const NUMBER = /[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/y;
const IDENT_START = /[A-Za-z_$]/;
const IDENT_PART = /[A-Za-z0-9_$]/;
const WHITE = /\s/;
const JSON_LITERALS = new Set(['true', 'false', 'null']);

/** The index after a comment starting at i, or i when none starts there. */
function skipComment(text: string, i: number): number {
  if (text[i] !== '/') return i;
  if (text[i + 1] === '/') {
    const end = text.indexOf('\n', i + 2);
    return end < 0 ? text.length : end;
  }
  if (text[i + 1] === '*') {
    const end = text.indexOf('*/', i + 2);
    return end < 0 ? text.length : end + 2;
  }
  return i;
}

/** The next character after white space and comments from i. */
function nextSignificant(text: string, i: number): string | undefined {
  for (;;) {
    while (i < text.length && WHITE.test(text[i])) i++;
    const after = skipComment(text, i);
    if (after === i) return text[i];
    i = after;
  }
}

/**
 * Rewrites an object literal (unquoted keys, single-quoted strings, comments, trailing commas)
 * as JSON text; throws an Error with one of the four messages above at the first problem.
 */
export function relaxedJsonToJson(text: string): string {
  let out = '';
  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (WHITE.test(ch)) {
      out += ch;
      i++;
      continue;
    }
    const afterComment = skipComment(text, i);
    if (afterComment !== i) {
      i = afterComment;
      continue;
    }
    if (ch === '"' || ch === "'") {
      let j = i + 1;
      let body = '';
      for (;;) {
        if (j >= text.length) throw new Error(UNTERMINATED_STRING);
        const c = text[j];
        if (c === ch) break;
        if (c === '\\' && j + 1 < text.length) {
          const next = text[j + 1];
          // An escape is copied as it stands (an escaped double quote must not gain a second
          // backslash); only \' has no JSON form and becomes the bare apostrophe.
          body += next === "'" ? "'" : c + next;
          j += 2;
          continue;
        }
        body += c === '"' ? '\\"' : c;
        j++;
      }
      out += `"${body}"`;
      i = j + 1;
      continue;
    }
    if (ch === ',') {
      const next = nextSignificant(text, i + 1);
      if (next !== '}' && next !== ']') out += ch;
      i++;
      continue;
    }
    if (IDENT_START.test(ch)) {
      let j = i + 1;
      while (j < text.length && IDENT_PART.test(text[j])) j++;
      const ident = text.slice(i, j);
      if (nextSignificant(text, j) === ':') out += `"${ident}"`;
      else if (JSON_LITERALS.has(ident)) out += ident;
      else throw new Error(UNSUPPORTED_TOKEN + ident);
      i = j;
      continue;
    }
    if ((ch >= '0' && ch <= '9') || ch === '.' || ch === '+' || ch === '-') {
      NUMBER.lastIndex = i;
      const match = NUMBER.exec(text);
      if (!match) throw new Error(BAD_NUMBER);
      out += match[0].startsWith('+') ? match[0].slice(1) : match[0];
      i += match[0].length;
      continue;
    }
    if (ch === '{' || ch === '}' || ch === '[' || ch === ']' || ch === ':') {
      out += ch;
      i++;
      continue;
    }
    throw new Error(UNSUPPORTED_CHAR + ch);
  }
  return out;
}
