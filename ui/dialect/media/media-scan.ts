import { isEscaped, trimWhitespace } from '../../markdown/common/text';
import { findLinkTextEnd, type BracketCache } from '../../markdown/inline/link-brackets';
import { normalizeLinkDestination, parseInlineLinkTail } from '../../markdown/inline/link-destination';

/** The kinds of embed a scan accepts. */
export type MediaKind = 'video' | 'audio' | 'iframe';

/** What the media scan found: the kind, the addresses, the caption's span and the index after the embed. */
export interface MediaScan {
  mediaType: MediaKind;
  href: string;
  title: string;
  poster: string;
  captionStart: number;
  captionEnd: number;
  next: number;
}

const PREFIXES: readonly { prefix: string; kind: MediaKind }[] = [
  { prefix: '!video[', kind: 'video' },
  { prefix: '!audio[', kind: 'audio' },
  { prefix: '!iframe[', kind: 'iframe' },
];
const POSTER = /\{poster=([^}]+)\}/y;
const HTTP_URL = /^https?:\/\//i;

/** Only absolute http and https addresses may be embedded. */
export function isHttpUrl(url: string): boolean {
  return HTTP_URL.test(trimWhitespace(url));
}

/** Reads "!video[caption](destination "title"){poster=...}" (or audio, iframe) at index; null when it is none. */
export function scanMedia(
  text: string,
  index: number,
  kinds: readonly MediaKind[],
  cache: BracketCache = new Map(),
): MediaScan | null {
  if (text[index] !== '!' || isEscaped(text, index)) return null;
  const found = PREFIXES.find((p) => kinds.includes(p.kind) && text.startsWith(p.prefix, index));
  if (!found) return null;
  const captionStart = index + found.prefix.length;
  const captionEnd = findLinkTextEnd(text, captionStart, cache);
  if (captionEnd < 0 || text[captionEnd + 1] !== '(') return null;
  const tail = parseInlineLinkTail(text, captionEnd + 1);
  if (!tail || !isHttpUrl(tail.href)) return null;
  let next = tail.next;
  let poster = '';
  POSTER.lastIndex = next;
  const posterBlock = POSTER.exec(text);
  if (posterBlock) {
    next += posterBlock[0].length;
    const address = normalizeLinkDestination(trimWhitespace(posterBlock[1]));
    // a poster that is no http address is dropped, but its block stays consumed
    if (isHttpUrl(address)) poster = address;
  }
  return {
    mediaType: found.kind,
    href: tail.href,
    title: tail.title,
    poster,
    captionStart,
    captionEnd,
    next,
  };
}
