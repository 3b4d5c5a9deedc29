// A document's CSS as it may enter the page: its style sheets apply inside the box of the renderer
// that rendered it alone, and no url() of it loads anything an image could not.
import { isSafeUrl } from '../common/url';
import { DOCUMENT_CLASS } from './document-class';

export { DOCUMENT_CLASS };

// What an unsafe image reference becomes: a value every image property takes.
const DROPPED_URL = 'none';
// What :has( becomes in a sheet: a pseudo-class no engine knows, so its selector matches nothing.
// The scope holds the subject of a selector, not what :has() looks at from an ancestor: with it,
// a rule could test any attribute of the page (the <base> holds the document's folder) and load
// an image that tells the answer.
const UNKNOWN_HAS = 'dropped-has';
// Functions whose string arguments are URLs as well.
const IMAGE_SET = new Set(['image-set', '-webkit-image-set']);
// The at-rules a sheet keeps: their bodies hold rules the scope still holds. Every other one
// (fonts, keyframes, registered custom properties, counter styles, pages...) names or sets
// something for the whole page, the scope notwithstanding, and goes with its body.
const SCOPED_AT_RULES = new Set(['media', 'supports', 'container', 'layer', 'scope', 'starting-style']);
// Keyframes name their animation for the whole page too, but only the app's own names are taken
// from the app (all of them under these prefixes); a document's or a diagram's other keyframes
// animate what they were written for.
const KEYFRAMES = new Set(['keyframes', '-webkit-keyframes']);
const APP_KEYFRAMES = /^(dreva-|cm-)/i;
const HEX = /[0-9a-fA-F]/;
const WHITE = /[\t\n\f\r ]/;

/**
 * A style sheet of a document scoped to the box of class `scope`, its unsafe url()s dropped. A box
 * of that class inside another document box is no root of the scope: raw HTML can write the class
 * of any box (an AI answer repeating the document's own), and its styles would follow it there.
 */
export function scopedStyleSheet(css: string, scope: string = DOCUMENT_CLASS): string {
  return `@scope (.${scope}:not(.${DOCUMENT_CLASS} *)) {\n${new CssScan(css, true).run()}\n}`;
}

/** A style attribute's declarations with every unsafe url() dropped; unchanged when there is none. */
export function safeDeclarations(css: string): string {
  if (!/url|image-set|\\/i.test(css)) return css;
  return new CssScan(css, false).run();
}

// One pass over CSS text that agrees with the CSS tokenizer and parser on comments, strings,
// escapes, url tokens and nested blocks. In a sheet it keeps the blocks balanced, so that nothing
// of the text can close the scope it is put in, and it writes "&" as a CSS escape: inside SVG the
// HTML parser decodes character references in a style element, and a decoded brace or quote
// would read differently from the text seen here.
class CssScan {
  private i = 0;
  // The closers of the open blocks, innermost last.
  private readonly open: string[] = [];

  constructor(
    private readonly css: string,
    private readonly sheet: boolean,
  ) {}

  run(): string {
    let out = '';
    const css = this.css;
    // Whether a rule may begin here: at the start, or after a block's brace or a ";".
    let ruleStart = true;
    while (this.i < css.length) {
      const ch = css[this.i];
      if (ch === '/' && css[this.i + 1] === '*') {
        out += this.comment();
        continue;
      }
      if (WHITE.test(ch)) {
        out += ch;
        this.i++;
        continue;
      }
      if (ch === '@' && this.sheet && ruleStart && !this.keptAtRule()) {
        this.skipAtRule();
        continue;
      }
      ruleStart = ch === '{' || ch === '}' || ch === ';';
      if (ch === '"' || ch === "'") out += this.string().raw;
      else if (this.startsIdent(this.i)) out += this.identLike();
      else if (ch === '#' || ch === '@' || isDigit(ch)) out += this.token();
      else {
        this.i++;
        if (ch in CLOSER) this.open.push(CLOSER[ch]);
        else if (ch === this.open[this.open.length - 1]) this.open.pop();
        else if (ch === '}' && this.sheet && this.open.length === 0) continue;
        out += this.sheet && ch === '&' ? AMPERSAND : ch;
      }
    }
    return this.sheet ? out + this.open.reverse().join('') : out;
  }

  // Whether the at-rule at this.i stays in a sheet.
  private keptAtRule(): boolean {
    const { name, next } = this.nameAt(this.i + 1);
    const at = name.toLowerCase();
    if (SCOPED_AT_RULES.has(at)) return true;
    if (!KEYFRAMES.has(at)) return false;
    let j = next;
    for (;;) {
      if (WHITE.test(this.css[j] ?? '')) j++;
      else if (this.css.startsWith('/*', j)) {
        const end = this.css.indexOf('*/', j + 2);
        j = end < 0 ? this.css.length : end + 2;
      } else break;
    }
    const quote = this.css[j];
    let called: string;
    if (quote === '"' || quote === "'") {
      const end = this.css.indexOf(quote, j + 1);
      called = this.css.slice(j + 1, end < 0 ? this.css.length : end);
      // A quoted name with an escape or a line break is not read here: it goes.
      if (/[\\\n]/.test(called)) return false;
    } else {
      called = this.nameAt(j).name;
    }
    return called !== '' && !APP_KEYFRAMES.test(called);
  }

  // The name that starts at J, its escapes decoded, as the parser matches it ("@\66 ont-face"
  // is "@font-face"), and where it ends.
  private nameAt(start: number): { name: string; next: number } {
    let name = '';
    let j = start;
    while (j < this.css.length) {
      const ch = this.css[j];
      if (ch === '\\' && this.startsIdent(j)) {
        const esc = this.escape(j);
        name += esc.value;
        j = esc.next;
      } else if (isNameChar(ch)) {
        name += ch;
        j++;
      } else break;
    }
    return { name, next: j };
  }

  // Passes the at-rule at this.i as the parser reads it: up to a ";" outside any block, through
  // its block, or up to the "}" that closes the block it stands in, which stays.
  private skipAtRule(): void {
    const open: string[] = [];
    this.token();
    while (this.i < this.css.length) {
      const ch = this.css[this.i];
      if (ch === '/' && this.css[this.i + 1] === '*') this.comment();
      else if (ch === '"' || ch === "'") this.string();
      else if (this.startsIdent(this.i)) this.identLike();
      else if (ch === '#' || ch === '@' || isDigit(ch)) this.token();
      else if (open.length === 0 && ch === '}') return;
      else {
        this.i++;
        if (open.length === 0 && ch === ';') return;
        if (ch in CLOSER) open.push(CLOSER[ch]);
        else if (ch === open[open.length - 1] && open.pop() === '}' && open.length === 0) return;
      }
    }
  }

  private startsIdent(at: number): boolean {
    const ch = this.css[at];
    if (ch === '\\') return this.css[at + 1] !== undefined && this.css[at + 1] !== '\n';
    if (ch === '-')
      return this.css[at + 1] === '-' || isNameStart(this.css[at + 1]) || this.css[at + 1] === '\\';
    return isNameStart(ch);
  }

  // A hash, an at-keyword or a number with its unit: their names never open a url token.
  private token(): string {
    const start = this.i++;
    while (this.i < this.css.length) {
      const ch = this.css[this.i];
      if (ch === '\\' && this.startsIdent(this.i)) this.i = this.escape(this.i).next;
      else if (isNameChar(ch) || ch === '.') this.i++;
      else break;
    }
    return this.escapeAmpersands(this.css.slice(start, this.i));
  }

  private comment(): string {
    const end = this.css.indexOf('*/', this.i + 2);
    const raw = end < 0 ? this.css.slice(this.i) + '*/' : this.css.slice(this.i, end + 2);
    this.i = end < 0 ? this.css.length : end + 2;
    return this.escapeAmpersands(raw);
  }

  // A quoted string; one left open at a line end or at the end of the text is closed there.
  private string(): { raw: string; value: string } {
    const quote = this.css[this.i];
    let j = this.i + 1;
    let value = '';
    while (j < this.css.length) {
      const ch = this.css[j];
      if (ch === quote || ch === '\n') break;
      if (ch === '\\') {
        const esc = this.escape(j);
        value += esc.value;
        j = esc.next;
      } else {
        value += ch;
        j++;
      }
    }
    const closed = this.css[j] === quote;
    const raw = this.css.slice(this.i, closed ? j + 1 : j) + (closed ? '' : quote);
    this.i = closed ? j + 1 : j;
    return { raw: this.escapeAmpersands(raw), value };
  }

  // A backslash escape at j: its value and the index after it (a line break escapes nothing).
  private escape(j: number): { value: string; next: number } {
    const css = this.css;
    if (j + 1 >= css.length) return { value: '\uFFFD', next: j + 1 };
    if (!HEX.test(css[j + 1])) return { value: css[j + 1] === '\n' ? '' : css[j + 1], next: j + 2 };
    let k = j + 1;
    while (k < css.length && k < j + 7 && HEX.test(css[k])) k++;
    const code = parseInt(css.slice(j + 1, k), 16);
    if (k < css.length && WHITE.test(css[k])) k++;
    const valid = code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    return { value: valid ? String.fromCodePoint(code) : '\uFFFD', next: k };
  }

  // An identifier, possibly a function: url( and image-set( are read whole and dropped when they
  // name a URL an image may not load.
  private identLike(): string {
    const start = this.i;
    let name = '';
    while (this.i < this.css.length) {
      const ch = this.css[this.i];
      if (ch === '\\' && this.startsIdent(this.i)) {
        const esc = this.escape(this.i);
        name += esc.value;
        this.i = esc.next;
      } else if (isNameChar(ch)) {
        name += ch;
        this.i++;
      } else break;
    }
    const lower = name.toLowerCase();
    if (this.css[this.i] === '(' && lower === 'url') return this.url(start);
    if (this.css[this.i] === '(' && lower === 'has' && this.sheet) return UNKNOWN_HAS;
    if (this.css[this.i] === '(' && IMAGE_SET.has(lower)) return this.kept(start, this.skipBlock());
    return this.escapeAmpersands(this.css.slice(start, this.i));
  }

  // url( at this.i: an unquoted url token, or a function whose first argument is a string.
  private url(start: number): string {
    let j = this.i + 1;
    while (WHITE.test(this.css[j] ?? '')) j++;
    if (this.css[j] === '"' || this.css[j] === "'") return this.kept(start, this.skipBlock());
    this.i = j;
    let value = '';
    while (this.i < this.css.length && this.css[this.i] !== ')') {
      if (this.css[this.i] === '\\') {
        const esc = this.escape(this.i);
        value += esc.value;
        this.i = esc.next;
      } else value += this.css[this.i++];
    }
    if (this.i < this.css.length) this.i++;
    return this.kept(start, isSafeUrl(value.trim()));
  }

  // A function's arguments from its "(" at this.i to the matching ")", nested blocks, strings and
  // comments as the parser reads them; whether every string and url() in them is a safe URL.
  private skipBlock(): boolean {
    const open: string[] = [];
    let safe = true;
    while (this.i < this.css.length) {
      const ch = this.css[this.i];
      if (ch === '/' && this.css[this.i + 1] === '*') this.comment();
      else if (ch === '"' || ch === "'") safe = isSafeUrl(this.string().value.trim()) && safe;
      else if (this.startsIdent(this.i)) safe = this.identLike() !== DROPPED_URL && safe;
      else if (ch === '#' || ch === '@' || isDigit(ch)) this.token();
      else {
        this.i++;
        if (ch in CLOSER) open.push(CLOSER[ch]);
        else if (ch === open[open.length - 1] && open.pop() && open.length === 0) break;
      }
    }
    return safe;
  }

  private kept(start: number, safe: boolean): string {
    if (!safe) return DROPPED_URL;
    return this.escapeAmpersands(this.css.slice(start, this.i));
  }

  private escapeAmpersands(raw: string): string {
    return this.sheet && raw.includes('&') ? raw.split('&').join(AMPERSAND) : raw;
  }
}

const CLOSER: Record<string, string> = { '(': ')', '[': ']', '{': '}' };
const AMPERSAND = '\\26 ';

function isDigit(ch: string | undefined): boolean {
  return ch !== undefined && ch >= '0' && ch <= '9';
}

function isNameStart(ch: string | undefined): boolean {
  if (ch === undefined) return false;
  const code = ch.charCodeAt(0);
  return (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a) || ch === '_' || code >= 0x80;
}

function isNameChar(ch: string | undefined): boolean {
  if (ch === undefined) return false;
  const code = ch.charCodeAt(0);
  return isNameStart(ch) || (code >= 0x30 && code <= 0x39) || ch === '-';
}
