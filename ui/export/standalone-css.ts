// The page's CSS for a file that is opened outside the program: addresses on the page's own origin
// (the app scheme's fonts and icons) resolve nowhere else, so they are written into the CSS as data
// URIs, or dropped when they cannot be read.
import { readableSheets } from './export-document';

/** Answers the data URI of an address, or null when it cannot be read. */
export type DataUriFetch = (url: string) => Promise<string | null>;

function base64(bytes: Uint8Array): string {
  let binary = '';
  const CHUNK = 0x8000;
  for (let i = 0; i < bytes.length; i += CHUNK)
    binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  return btoa(binary);
}

/** Reads an address with the page's own fetch and answers it as a base64 data URI. */
export const fetchDataUri: DataUriFetch = async (url) => {
  try {
    const response = await fetch(url);
    if (!response.ok) return null;
    const type = (response.headers.get('content-type') ?? '').split(';')[0]!.trim();
    const bytes = new Uint8Array(await response.arrayBuffer());
    return `data:${type || 'application/octet-stream'};base64,${base64(bytes)}`;
  } catch {
    return null;
  }
};

/** One `url()` of a CSS text: where it stands and the address it holds. */
export interface UrlToken {
  start: number;
  end: number;
  value: string;
}

function readString(css: string, at: number): { value: string; end: number } {
  const quote = css[at];
  let value = '';
  let i = at + 1;
  while (i < css.length && css[i] !== quote) {
    if (css[i] === '\\' && i + 1 < css.length) i++;
    value += css[i];
    i++;
  }
  return { value, end: i + 1 };
}

/** The `url()` tokens of a CSS text, outside its strings. */
export function urlTokens(css: string): UrlToken[] {
  const out: UrlToken[] = [];
  let i = 0;
  while (i < css.length) {
    const c = css[i]!;
    if (c === '"' || c === "'") {
      i = readString(css, i).end;
      continue;
    }
    if ((c === 'u' || c === 'U') && css.slice(i, i + 4).toLowerCase() === 'url(') {
      let j = i + 4;
      while (css[j] === ' ') j++;
      let value: string;
      if (css[j] === '"' || css[j] === "'") {
        const read = readString(css, j);
        value = read.value;
        j = read.end;
        while (css[j] === ' ') j++;
      } else {
        const close = css.indexOf(')', j);
        value = css.slice(j, close < 0 ? css.length : close).trim();
        j = close < 0 ? css.length : close;
      }
      if (css[j] === ')') j++;
      out.push({ start: i, end: j, value });
      i = j;
      continue;
    }
    i++;
  }
  return out;
}

/** Splits a CSS list at its top-level commas (not inside strings or brackets). */
export function splitCssList(text: string): string[] {
  const out: string[] = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"' || c === "'") i = readString(text, i).end - 1;
    else if (c === '(') depth++;
    else if (c === ')') depth--;
    else if (c === ',' && depth === 0) {
      out.push(text.slice(from, i).trim());
      from = i + 1;
    }
  }
  out.push(text.slice(from).trim());
  return out.filter((part) => part !== '');
}

/** Inlines or drops the page-origin addresses of the page's CSS, rule by rule. */
export class StandaloneCss {
  private readonly cache = new Map<string, Promise<string | null>>();

  constructor(
    private readonly pageUrl: string,
    private readonly read: DataUriFetch = fetchDataUri,
  ) {}

  /** The page's CSS as `collectPageCss` gives it, with every page-origin address loadable or dropped. */
  async pageCss(doc: Document = document): Promise<string> {
    const texts: string[] = [];
    for (const sheet of readableSheets(doc)) {
      for (const rule of sheet.rules) {
        const text = isFontFace(rule)
          ? await this.fontFace(rule, sheet.base)
          : await this.rewrite(rule.cssText, sheet.base);
        if (text !== null) texts.push(text);
      }
    }
    return texts.join('\n');
  }

  /** The address a `url()` names when it is on the page's own origin, else null. */
  pageAddress(value: string, base: string): string | null {
    try {
      const url = new URL(value, base);
      const page = new URL(this.pageUrl);
      return url.protocol === page.protocol && url.host === page.host ? url.href : null;
    } catch {
      return null;
    }
  }

  private dataUri(address: string): Promise<string | null> {
    let pending = this.cache.get(address);
    if (!pending) {
      pending = this.read(address);
      this.cache.set(address, pending);
    }
    return pending;
  }

  /** The text with every page-origin `url()` loadable, or written "none" when unreadable. */
  async rewrite(css: string, base: string): Promise<string> {
    return (await this.inline(css, base)).text;
  }

  private async inline(css: string, base: string): Promise<{ text: string; dropped: boolean }> {
    let text = '';
    let from = 0;
    let dropped = false;
    for (const token of urlTokens(css)) {
      const address = this.pageAddress(token.value, base);
      if (address === null) continue;
      const data = await this.dataUri(address);
      dropped ||= data === null;
      text += css.slice(from, token.start) + (data === null ? 'none' : `url("${data}")`);
      from = token.end;
    }
    return { text: text + css.slice(from), dropped };
  }

  // A font face lists the same font in several formats; the file carries the page's copy only up to
  // the first source it can load, not all of them. A face left without a source is left out.
  private async fontFace(rule: CSSFontFaceRule, base: string): Promise<string | null> {
    const declarations: string[] = [];
    for (let i = 0; i < rule.style.length; i++) {
      const name = rule.style.item(i);
      let value = rule.style.getPropertyValue(name);
      if (name === 'src') {
        const kept: string[] = [];
        let loadable = false;
        for (const source of splitCssList(value)) {
          const urls = urlTokens(source);
          const local = urls.some((t) => this.pageAddress(t.value, base) !== null);
          if (!local) {
            kept.push(source);
            loadable ||= urls.length > 0;
          } else if (!loadable) {
            const written = await this.inline(source, base);
            if (!written.dropped) {
              kept.push(written.text);
              loadable = true;
            }
          }
        }
        if (kept.length === 0) return null;
        value = kept.join(', ');
      }
      const important = rule.style.getPropertyPriority(name) ? ' !important' : '';
      declarations.push(`${name}: ${value}${important};`);
    }
    return `@font-face { ${declarations.join(' ')} }`;
  }
}

function isFontFace(rule: CSSRule): rule is CSSFontFaceRule {
  return typeof CSSFontFaceRule !== 'undefined' && rule instanceof CSSFontFaceRule;
}
