import { decodeHTMLStrict } from 'entities';
import { escapeHtml, htmlAttr, isAsciiPunctuation, trimWhitespace } from './text';

// about:, blob: and filesystem: load a document without asking any server, so the host's
// navigation policy is the only other thing that keeps them from replacing the app page.
const UNSAFE_SCHEMES = new Set(['javascript', 'data', 'vbscript', 'file', 'about', 'blob', 'filesystem']);
const SCHEME = /^[a-z][a-z0-9+.-]*:/i;
// Browsers drop tab, line feed and carriage return anywhere in a URL and strip leading C0
// controls and spaces, so "java\tscript:" still runs script: the scheme test must see that form.
const URL_IGNORED = /[\t\n\r]/g;
const LEADING_C0 = /^[\u0000-\u0020]+/;

/** The one safe-URL test for every href and src taken from a document. */
export function isSafeUrl(url: unknown): boolean {
  const text = trimWhitespace(url === undefined || url === null ? '' : String(url));
  if (text === '' || text.startsWith('#') || text.startsWith('./') || text.startsWith('../')) return true;
  if (text.startsWith('/') && !text.startsWith('//')) return true;
  const browserForm = text.replace(URL_IGNORED, '').replace(LEADING_C0, '');
  const scheme = SCHEME.exec(browserForm);
  if (!scheme) return true;
  return !UNSAFE_SCHEMES.has(scheme[0].slice(0, -1).toLowerCase());
}

/** Writes an a element, or only its inner HTML when the href is unsafe. */
export function renderLinkHtml(href: string, innerHtml: string, title = ''): string {
  if (!isSafeUrl(href)) return innerHtml;
  return `<a href="${escapeHtml(href)}"${htmlAttr('title', title)}>${innerHtml}</a>`;
}

/** Writes an img element, or the escaped alt text when the src is unsafe. */
export function renderImageHtml(src: string, alt: string, title = ''): string {
  if (!isSafeUrl(src)) return escapeHtml(alt);
  return `<img src="${escapeHtml(src)}" alt="${escapeHtml(alt)}"${htmlAttr('title', title)} />`;
}

/** Replaces a backslash before ASCII punctuation by that character; other backslashes stay. */
export function unescapeBackslashes(text: string): string {
  // Most texts hold no backslash: hand them back instead of rebuilding them a character at a time.
  let i = text.indexOf('\\');
  if (i < 0) return text;
  let out = text.slice(0, i);
  for (; i < text.length; i++) {
    const ch = text[i];
    if (ch === '\\' && isAsciiPunctuation(text[i + 1])) {
      out += text[i + 1];
      i++;
    } else {
      out += ch;
    }
  }
  return out;
}

/** A character reference: hexadecimal, decimal or named, ending with ";". */
export const ENTITY_REFERENCE = /&(?:#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|[A-Za-z][A-Za-z0-9]{0,31});/;
const ENTITY_REFERENCE_ALL = new RegExp(ENTITY_REFERENCE.source, 'g');

/** Decodes one character reference strictly; unknown names come back unchanged. */
export function decodeEntity(reference: string): string {
  return decodeHTMLStrict(reference);
}

/** Decodes every character reference the strict decoder knows; the rest stay as written. */
export function decodeEntities(text: string): string {
  if (!text.includes('&')) return text;
  return text.replace(ENTITY_REFERENCE_ALL, (ref) => decodeEntity(ref));
}
