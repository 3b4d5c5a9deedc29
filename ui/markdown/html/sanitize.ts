import { escapeHtml } from '../common/text';
import { isSafeUrl } from '../common/url';
import { safeDeclarations, scopedStyleSheet } from './document-css';
import { shadowsPageProperty } from './shadowed-names';
import { RAW_TEXT_ELEMENTS, tokenizeHtml, type HtmlAttribute, type HtmlToken } from './tokenizer';

/** Tags removed from raw HTML, opening and closing alike. */
export const REMOVED_TAGS: ReadonlySet<string> = new Set([
  'script',
  'iframe',
  'object',
  'embed',
  'base',
  'link',
  'meta',
  'form',
  'input',
  'button',
  'textarea',
  // Read as markup where scripting is off (a template, a copy made elsewhere) and as text where
  // it is on: the two readings of its content must never meet.
  'noscript',
  // An SVG font face names its family for the whole page: named as the editor's font, its
  // glyphs drew the editor's text.
  'font-face',
]);

/** Removed elements whose content goes with them. */
const REMOVED_WITH_CONTENT: ReadonlySet<string> = new Set(['script', 'iframe']);

/** Attributes whose value is a URL that must pass the safe-URL test. */
export const URL_ATTRIBUTES: ReadonlySet<string> = new Set(['href', 'src', 'poster', 'xlink:href']);

/**
 * Attributes that load a document or send a form of their own, whatever their value; ping, which
 * has a click on the link post to any addresses it lists, out of sight (the page keeps the click,
 * but an exported file opened in a browser does not); shadowrootmode, with which a template
 * stays inert in the preview but becomes a shadow root, shown in place of the element's own
 * content, where a browser parses the exported file as a page; access keys,
 * which the web view matches before the page sees the key, so that a document's would take the
 * editor's Alt shortcuts and click its own links; and autofocus, which takes the keys typed next
 * away from the editor.
 */
const REMOVED_ATTRIBUTES: ReadonlySet<string> = new Set([
  'srcdoc',
  'action',
  'formaction',
  'ping',
  'shadowrootmode',
  'accesskey',
  'autofocus',
]);

/** SVG animation elements that can rewrite another attribute's value. */
const ANIMATION_ELEMENTS: ReadonlySet<string> = new Set(['animate', 'set']);

const CDATA_OPEN = /<!\[CDATA\[/gi;
const CDATA_CLOSE = ']]>';
const EMPTY_TAG = /<[\t\n\f\r ]*>/g;
const LEADING_AND_TRAILING_SPACE = /^[\u0000-\u0020]+|[\u0000-\u0020]+$/g;

// Each CDATA section up to the first "]]>" after its opener. Without one no later opener has
// one either: a lazy pattern tried again at each of them read the rest of the text every time.
function withoutCdataSections(html: string): string {
  let out = '';
  let from = 0;
  CDATA_OPEN.lastIndex = 0;
  for (let open = CDATA_OPEN.exec(html); open; open = CDATA_OPEN.exec(html)) {
    const close = html.indexOf(CDATA_CLOSE, open.index + open[0].length);
    if (close < 0) break;
    out += html.slice(from, open.index);
    from = close + CDATA_CLOSE.length;
    CDATA_OPEN.lastIndex = from;
  }
  return from === 0 ? html : out + html.slice(from);
}

/**
 * Removes active content from raw HTML: script, dangerous tags, event handlers and unsafe URLs.
 * Its style sheets apply inside the document box of class `scope` (every one by default).
 */
export function sanitizeHtml(html: string | null | undefined, scope?: string): string {
  if (!html) return '';
  // Every CDATA section begins with "<![": without one the removal has nothing to find.
  const tokens = tokenizeHtml(html.includes('<![') ? withoutCdataSections(html) : html);
  let out = '';
  for (let t = 0; t < tokens.length; t++) {
    const token = tokens[t];
    switch (token.kind) {
      case 'text':
        // Empty tags and the "<" to escape both begin with "<"; most text holds none.
        out += token.raw.includes('<') ? escapeLessThan(token.raw.replace(EMPTY_TAG, '')) : token.raw;
        break;
      case 'comment':
        // A comment left open would swallow whatever HTML is written after this piece.
        out += token.closed ? token.raw : token.raw + '-->';
        break;
      case 'processingInstruction':
        out += token.closed ? token.raw : token.raw + '>';
        break;
      case 'declaration':
      case 'bogusEndTag':
        break;
      case 'endTag':
        if (token.name !== '' && !REMOVED_TAGS.has(token.name)) out += `</${token.rawName}>`;
        break;
      case 'startTag':
        out += sanitizeStartTag(token);
        if (RAW_TEXT_ELEMENTS.has(token.name) && tokens[t + 1]?.kind === 'rawText') {
          t++;
          out += sanitizeRawText(token.name, token.rawName, tokens[t].raw, tokens[t + 1], scope);
        }
        break;
      case 'rawText':
        out += escapeLessThan(token.raw);
        break;
    }
  }
  return out;
}

/** A start tag as the tokenizer read it. */
export type StartTag = Extract<HtmlToken, { kind: 'startTag' }>;

function sanitizeStartTag(token: StartTag): string {
  const kept = keptAttributes(token.name, token.attrs);
  if (kept === null) return '';
  // Untouched tags stay exactly as written, line breaks between attributes included.
  if (kept === token.attrs && !token.duplicates) return token.raw;
  return writeStartTag(token, kept);
}

/**
 * The attributes of an element that raw HTML may carry, by the same rules for raw tags and for
 * attribute lists; null when the element itself must go.
 */
export function keptAttributes(tag: string, attrs: HtmlAttribute[]): HtmlAttribute[] | null {
  if (REMOVED_TAGS.has(tag)) return null;
  if (ANIMATION_ELEMENTS.has(tag) && animatesDangerousAttribute(attrs)) return null;
  // Most tags keep every attribute: their own list is handed back then, not a copy of it.
  let kept: HtmlAttribute[] | undefined;
  for (let a = 0; a < attrs.length; a++) {
    const attr = attrs[a];
    if (!isAttributeKept(tag, attr)) {
      kept ??= attrs.slice(0, a);
      continue;
    }
    const style = attr.name === 'style' ? safeDeclarations(attr.value) : attr.value;
    if (style === attr.value) kept?.push(attr);
    else (kept ??= attrs.slice(0, a)).push({ ...attr, value: style, raw: `style="${escapeHtml(style)}"` });
  }
  return kept ?? attrs;
}

/** The tag's name with these attributes, each as written, closed as the tag was. */
export function writeStartTag(token: StartTag, attrs: HtmlAttribute[]): string {
  let tag = '<' + token.rawName;
  for (const attr of attrs) tag += ' ' + attr.raw;
  return tag + (token.selfClosing ? ' />' : '>');
}

/**
 * The content of a raw-text or RCDATA element. It is written with "<" escaped: the same text
 * is then inert whether a parser reads it as raw text or (inside SVG or MathML, or with
 * scripting off) as markup. A kept element is always closed, so that it cannot take in the HTML
 * that follows; a removed element's content stays as escaped text, except for script and
 * iframe, whose content goes with them.
 */
function sanitizeRawText(
  name: string,
  rawName: string,
  content: string,
  after: HtmlToken | undefined,
  scope: string | undefined,
): string {
  const closed = after?.kind === 'endTag' && after.name === name;
  if (REMOVED_TAGS.has(name)) {
    if (REMOVED_WITH_CONTENT.has(name) && closed) return '';
    return escapeLessThan(content);
  }
  const text = name === 'style' ? scopedStyleSheet(content, scope) : content;
  return escapeLessThan(text) + (closed ? '' : `</${rawName}>`);
}

function isAttributeKept(tag: string, attr: HtmlAttribute): boolean {
  if (attr.name.startsWith('on') || REMOVED_ATTRIBUTES.has(attr.name)) return false;
  const value = trimControlsAndSpace(attr.value);
  if (URL_ATTRIBUTES.has(attr.name) && !isSafeUrl(value)) return false;
  return !shadowsPageProperty(tag, attr.name, value);
}

// The value without C0 controls and spaces at either end; most values have none to lose.
function trimControlsAndSpace(value: string): string {
  if (value === '' || (value.charCodeAt(0) > 0x20 && value.charCodeAt(value.length - 1) > 0x20)) return value;
  return value.replace(LEADING_AND_TRAILING_SPACE, '');
}

// An animate or set element can give an href a javascript: URL after the sanitiser has looked,
// or switch on an event handler.
function animatesDangerousAttribute(attrs: HtmlAttribute[]): boolean {
  const target = attrs.find((attr) => attr.name === 'attributename');
  if (!target) return false;
  const name = trimControlsAndSpace(target.value).toLowerCase();
  return name === 'href' || name.endsWith(':href') || name.startsWith('on');
}

// A "<" that the browser reads as text is written as a reference, so that joining this piece
// with the next can never turn it into the start of a tag.
function escapeLessThan(text: string): string {
  return text.includes('<') ? text.replace(LESS_THAN, '&lt;') : text;
}

const LESS_THAN = /</g;
