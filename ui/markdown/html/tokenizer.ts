import { decodeHTMLAttribute } from 'entities';

/** One attribute of a tag as the browser reads it. */
export interface HtmlAttribute {
  /** The name lower-cased, as the browser compares it. */
  name: string;
  /** The value with its character references decoded; empty for a bare name. */
  value: string;
  /** The attribute's source as written (name, "=" and value with its quotes). */
  raw: string;
}

/** A token of raw HTML, read as a browser's tokenizer reads it in body content. */
export type HtmlToken =
  | { kind: 'text'; raw: string }
  | {
      kind: 'startTag';
      name: string;
      rawName: string;
      attrs: HtmlAttribute[];
      selfClosing: boolean;
      /** Whether a later attribute repeated an earlier name (the browser drops it). */
      duplicates: boolean;
      raw: string;
    }
  | { kind: 'endTag'; name: string; rawName: string; raw: string }
  /** "<!--" comments; `closed` is false when the text ended inside it. */
  | { kind: 'comment'; raw: string; closed: boolean }
  /** "<?" up to the first ">": a bogus comment to the browser. */
  | { kind: 'processingInstruction'; raw: string; closed: boolean }
  /** "<!" followed by anything else (doctypes, "<![CDATA[" in body content): up to the first ">". */
  | { kind: 'declaration'; raw: string }
  /** "</" followed by something that is no tag name: a bogus comment up to the first ">". */
  | { kind: 'bogusEndTag'; raw: string }
  /** The content of a raw-text, RCDATA or plaintext element up to its end tag. */
  | { kind: 'rawText'; element: string; raw: string };

/** Elements whose content the browser reads as text up to the matching end tag. */
export const RAW_TEXT_ELEMENTS: ReadonlySet<string> = new Set([
  'script',
  'style',
  'xmp',
  'iframe',
  'noembed',
  'noframes',
  'noscript',
  'title',
  'textarea',
]);

/** The element after whose start tag everything is text, with no way out. */
export const PLAINTEXT_ELEMENT = 'plaintext';

const isTagWhitespace = (ch: string | undefined): boolean =>
  ch === ' ' || ch === '\t' || ch === '\n' || ch === '\f' || ch === '\r';
const isTagWhitespaceCode = (code: number): boolean =>
  code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0c || code === 0x0d;
// NaN past the end of the text is no letter.
const isAsciiAlphaCode = (code: number): boolean =>
  (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a);
const SLASH = 0x2f;
const GREATER_THAN = 0x3e;
const EQUALS = 0x3d;
const DOUBLE_QUOTE = 0x22;
const APOSTROPHE = 0x27;
// Up to this many attributes a tag's names are compared with a scan; past it with a set, so a
// tag of thousands of attributes stays linear.
const SCANNED_ATTRIBUTES = 8;
// A tag's attributes are gathered here and copied out at their count: a list grown by push from
// empty holds room for seventeen, several times what a tag's list needs.
const gathered: HtmlAttribute[] = [];

/**
 * Reads the text as a browser's HTML tokenizer does, in body content. Without attributes every
 * start tag's list is empty (and none has duplicates): for readers of the structure alone.
 */
export function tokenizeHtml(html: string, withAttributes = true): HtmlToken[] {
  const tokens: HtmlToken[] = [];
  const n = html.length;
  let i = 0;
  let textStart = 0;
  while (i < n) {
    // Text runs up to the next "<"; nothing else opens a token.
    const lt = html.indexOf('<', i);
    if (lt < 0) {
      i = n;
      break;
    }
    i = lt;
    const start = i;
    const next = html.charCodeAt(i + 1);
    let token: HtmlToken | null = null;
    if (next === 0x21 /* ! */) {
      if (html.startsWith('<!--', i)) token = readComment(html, i);
      else token = readUpToGt(html, i, 'declaration');
    } else if (next === 0x3f /* ? */) {
      token = readUpToGt(html, i, 'processingInstruction');
    } else if (next === SLASH) {
      const after = html.charCodeAt(i + 2);
      if (isAsciiAlphaCode(after)) {
        token = readTag(html, i, true, withAttributes);
        if (!token) break;
      } else if (after === GREATER_THAN) {
        // "</>" is dropped by the browser.
        token = { kind: 'bogusEndTag', raw: '</>' };
      } else if (i + 2 < n) {
        token = readUpToGt(html, i, 'bogusEndTag');
      }
    } else if (isAsciiAlphaCode(next)) {
      token = readTag(html, i, false, withAttributes);
      if (!token) break;
    }
    if (!token) {
      i++;
      continue;
    }
    if (start > textStart) tokens.push({ kind: 'text', raw: html.slice(textStart, start) });
    tokens.push(token);
    // Every token's raw text is the source from its start to where reading goes on.
    i = textStart = start + token.raw.length;
    if (token.kind === 'startTag') {
      if (token.name === PLAINTEXT_ELEMENT) {
        tokens.push({ kind: 'rawText', element: token.name, raw: html.slice(i) });
        i = textStart = n;
      } else if (RAW_TEXT_ELEMENTS.has(token.name)) {
        const close = findRawTextEnd(html, i, token.name);
        tokens.push({ kind: 'rawText', element: token.name, raw: html.slice(i, close) });
        i = textStart = close;
      }
    }
  }
  // Stopped early only by a tag cut off by the end of the text, which the browser drops.
  const end = i < n ? i : n;
  if (end > textStart) tokens.push({ kind: 'text', raw: html.slice(textStart, end) });
  return tokens;
}

/** Index of the end tag that closes a raw-text element ("</name" then white space, "/" or ">"). */
function findRawTextEnd(html: string, from: number, name: string): number {
  const lower = html.toLowerCase();
  const needle = '</' + name;
  let at = lower.indexOf(needle, from);
  while (at >= 0) {
    const after = html[at + needle.length];
    if (after === undefined || after === '/' || after === '>' || isTagWhitespace(after)) return at;
    at = lower.indexOf(needle, at + 1);
  }
  return html.length;
}

function readComment(html: string, i: number): HtmlToken {
  // "<!-->" and "<!--->" are whole (abruptly closed) comments.
  if (html.startsWith('<!-->', i)) return { kind: 'comment', raw: '<!-->', closed: true };
  if (html.startsWith('<!--->', i)) return { kind: 'comment', raw: '<!--->', closed: true };
  // The comment ends at the first "-->" or "--!>", both beginning with "--".
  for (let j = html.indexOf('--', i + 4); j >= 0; j = html.indexOf('--', j + 1)) {
    if (html.startsWith('-->', j)) return { kind: 'comment', raw: html.slice(i, j + 3), closed: true };
    if (html.startsWith('--!>', j)) return { kind: 'comment', raw: html.slice(i, j + 4), closed: true };
  }
  return { kind: 'comment', raw: html.slice(i), closed: false };
}

function readUpToGt(
  html: string,
  i: number,
  kind: 'declaration' | 'processingInstruction' | 'bogusEndTag',
): HtmlToken {
  const gt = html.indexOf('>', i + 2);
  const end = gt < 0 ? html.length : gt + 1;
  const raw = html.slice(i, end);
  if (kind === 'processingInstruction') return { kind, raw, closed: gt >= 0 };
  return { kind, raw };
}

// Whether a tag's attributes already hold this name; seen takes over from the scan for long lists.
function hasAttribute(attrs: readonly HtmlAttribute[], seen: Set<string> | undefined, name: string): boolean {
  if (seen) return seen.has(name);
  for (let a = 0; a < attrs.length; a++) if (attrs[a].name === name) return true;
  return false;
}

/** Reads a start or end tag at i; null when the text ends inside it. */
function readTag(html: string, i: number, isEnd: boolean, withAttributes: boolean): HtmlToken | null {
  const n = html.length;
  let j = i + (isEnd ? 2 : 1);
  const nameStart = j;
  for (; j < n; j++) {
    const code = html.charCodeAt(j);
    if (isTagWhitespaceCode(code) || code === SLASH || code === GREATER_THAN) break;
  }
  const rawName = html.slice(nameStart, j);
  const attrs = gathered;
  attrs.length = 0;
  let seen: Set<string> | undefined;
  let selfClosing = false;
  let duplicates = false;
  for (;;) {
    while (j < n && isTagWhitespaceCode(html.charCodeAt(j))) j++;
    if (j >= n) return endOfText();
    const ch = html.charCodeAt(j);
    if (ch === GREATER_THAN) {
      j++;
      break;
    }
    if (ch === SLASH) {
      j++;
      if (html.charCodeAt(j) === GREATER_THAN) {
        selfClosing = true;
        j++;
        break;
      }
      continue;
    }
    // An attribute; "=" may begin a name, and quotes or "<" belong to it.
    const attrStart = j;
    for (j++; j < n; j++) {
      const code = html.charCodeAt(j);
      if (isTagWhitespaceCode(code) || code === SLASH || code === GREATER_THAN || code === EQUALS) break;
    }
    const nameEnd = j;
    let k = j;
    while (k < n && isTagWhitespaceCode(html.charCodeAt(k))) k++;
    // The value's bounds, sliced only when the attribute is kept.
    let valueStart = 0;
    let valueEnd = 0;
    if (html.charCodeAt(k) === EQUALS) {
      k++;
      while (k < n && isTagWhitespaceCode(html.charCodeAt(k))) k++;
      if (k >= n) return endOfText();
      const quote = html.charCodeAt(k);
      if (quote === DOUBLE_QUOTE || quote === APOSTROPHE) {
        const close = html.indexOf(quote === DOUBLE_QUOTE ? '"' : "'", k + 1);
        if (close < 0) return endOfText();
        valueStart = k + 1;
        valueEnd = close;
        j = close + 1;
      } else if (quote === GREATER_THAN) {
        j = k;
      } else {
        let e = k;
        for (; e < n; e++) {
          const code = html.charCodeAt(e);
          if (isTagWhitespaceCode(code) || code === GREATER_THAN) break;
        }
        valueStart = k;
        valueEnd = e;
        j = e;
      }
    }
    if (!withAttributes) continue;
    const name = html.slice(attrStart, nameEnd).toLowerCase();
    // The browser keeps the first of two attributes with the same name.
    if (hasAttribute(attrs, seen, name)) {
      duplicates = true;
    } else {
      if (!seen && attrs.length === SCANNED_ATTRIBUTES) seen = new Set(attrs.map((attr) => attr.name));
      seen?.add(name);
      const value = html.slice(valueStart, valueEnd);
      // Only a reference changes a value: one without "&" is its own decoding.
      const decoded = value.includes('&') ? decodeHTMLAttribute(value) : value;
      attrs.push({ name, value: decoded, raw: html.slice(attrStart, j) });
    }
  }
  const name = rawName.toLowerCase();
  const raw = html.slice(i, j);
  const own = attrs.length === 0 ? [] : attrs.slice();
  attrs.length = 0;
  if (isEnd) return { kind: 'endTag', name, rawName, raw };
  return { kind: 'startTag', name, rawName, attrs: own, selfClosing, duplicates, raw };
}

// A tag cut off by the end of the text: nothing to keep, and the gathered list lets go.
function endOfText(): null {
  gathered.length = 0;
  return null;
}
