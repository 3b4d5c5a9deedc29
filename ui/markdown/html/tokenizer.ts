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
const isAsciiAlpha = (ch: string | undefined): boolean => ch !== undefined && /^[A-Za-z]$/.test(ch);

/** Reads the text as a browser's HTML tokenizer does, in body content. */
export function tokenizeHtml(html: string): HtmlToken[] {
  const tokens: HtmlToken[] = [];
  const n = html.length;
  let i = 0;
  let textStart = 0;
  const flushText = (end: number): void => {
    if (end > textStart) tokens.push({ kind: 'text', raw: html.slice(textStart, end) });
  };
  while (i < n) {
    if (html[i] !== '<') {
      i++;
      continue;
    }
    const start = i;
    const next = html[i + 1];
    let token: HtmlToken | null = null;
    let end = start;
    if (next === '!') {
      if (html.startsWith('<!--', i)) [token, end] = readComment(html, i);
      else [token, end] = readUpToGt(html, i, 'declaration');
    } else if (next === '?') {
      [token, end] = readUpToGt(html, i, 'processingInstruction');
    } else if (next === '/') {
      if (isAsciiAlpha(html[i + 2])) {
        const tag = readTag(html, i, true);
        if (!tag) break;
        [token, end] = tag;
      } else if (html[i + 2] === '>') {
        // "</>" is dropped by the browser.
        [token, end] = [{ kind: 'bogusEndTag', raw: '</>' }, i + 3];
      } else if (i + 2 < n) {
        [token, end] = readUpToGt(html, i, 'bogusEndTag');
      }
    } else if (isAsciiAlpha(next)) {
      const tag = readTag(html, i, false);
      if (!tag) break;
      [token, end] = tag;
    }
    if (!token) {
      i++;
      continue;
    }
    flushText(start);
    tokens.push(token);
    i = textStart = end;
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
  flushText(i < n ? i : n);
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

function readComment(html: string, i: number): [HtmlToken, number] {
  // "<!-->" and "<!--->" are whole (abruptly closed) comments.
  if (html.startsWith('<!-->', i)) return [{ kind: 'comment', raw: '<!-->', closed: true }, i + 5];
  if (html.startsWith('<!--->', i)) return [{ kind: 'comment', raw: '<!--->', closed: true }, i + 6];
  let j = i + 4;
  while (j < html.length) {
    if (html.startsWith('-->', j))
      return [{ kind: 'comment', raw: html.slice(i, j + 3), closed: true }, j + 3];
    if (html.startsWith('--!>', j))
      return [{ kind: 'comment', raw: html.slice(i, j + 4), closed: true }, j + 4];
    j++;
  }
  return [{ kind: 'comment', raw: html.slice(i), closed: false }, html.length];
}

function readUpToGt(
  html: string,
  i: number,
  kind: 'declaration' | 'processingInstruction' | 'bogusEndTag',
): [HtmlToken, number] {
  const gt = html.indexOf('>', i + 2);
  const end = gt < 0 ? html.length : gt + 1;
  const raw = html.slice(i, end);
  if (kind === 'processingInstruction') return [{ kind, raw, closed: gt >= 0 }, end];
  return [{ kind, raw }, end];
}

/** Reads a start or end tag at i; null when the text ends inside it. */
function readTag(html: string, i: number, isEnd: boolean): [HtmlToken, number] | null {
  const n = html.length;
  let j = i + (isEnd ? 2 : 1);
  const nameStart = j;
  while (j < n && !isTagWhitespace(html[j]) && html[j] !== '/' && html[j] !== '>') j++;
  const rawName = html.slice(nameStart, j);
  const attrs: HtmlAttribute[] = [];
  const seen = new Set<string>();
  let selfClosing = false;
  for (;;) {
    while (j < n && isTagWhitespace(html[j])) j++;
    if (j >= n) return null;
    const ch = html[j];
    if (ch === '>') {
      j++;
      break;
    }
    if (ch === '/') {
      j++;
      if (html[j] === '>') {
        selfClosing = true;
        j++;
        break;
      }
      continue;
    }
    // An attribute; "=" may begin a name, and quotes or "<" belong to it.
    const attrStart = j;
    j++;
    while (j < n && !isTagWhitespace(html[j]) && html[j] !== '/' && html[j] !== '>' && html[j] !== '=') j++;
    const name = html.slice(attrStart, j).toLowerCase();
    let k = j;
    while (k < n && isTagWhitespace(html[k])) k++;
    let value = '';
    if (html[k] === '=') {
      k++;
      while (k < n && isTagWhitespace(html[k])) k++;
      if (k >= n) return null;
      const quote = html[k];
      if (quote === '"' || quote === "'") {
        const close = html.indexOf(quote, k + 1);
        if (close < 0) return null;
        value = html.slice(k + 1, close);
        j = close + 1;
      } else if (quote === '>') {
        j = k;
      } else {
        let e = k;
        while (e < n && !isTagWhitespace(html[e]) && html[e] !== '>') e++;
        value = html.slice(k, e);
        j = e;
      }
    }
    // The browser keeps the first of two attributes with the same name.
    if (!seen.has(name)) {
      seen.add(name);
      attrs.push({ name, value: decodeHTMLAttribute(value), raw: html.slice(attrStart, j) });
    }
  }
  const name = rawName.toLowerCase();
  const raw = html.slice(i, j);
  if (isEnd) return [{ kind: 'endTag', name, rawName, raw }, j];
  return [{ kind: 'startTag', name, rawName, attrs, selfClosing, raw }, j];
}
