import { sanitizeHtml, tokenizeHtml, writeStartTag } from '../markdown';

// Mermaid's own secure keys, and the keys a document's directive or front matter could use to
// reach the page: its sanitiser's settings, raw CSS (remote loads) and the HTML-label switch.
const SECURE_KEYS = [
  'secure',
  'securityLevel',
  'startOnLoad',
  'maxTextSize',
  'suppressErrorRendering',
  'maxEdges',
  'dompurifyConfig',
  'themeCSS',
  'htmlLabels',
];

/** The page-wide Mermaid settings before each render, locked against the document's own. */
export function mermaidSettings(dark: boolean): Record<string, unknown> {
  return {
    startOnLoad: false,
    securityLevel: 'strict',
    theme: dark ? 'dark' : 'default',
    secure: SECURE_KEYS,
  };
}

/** A drawn diagram's SVG as it may enter the document box of class `scope`: through the raw-HTML sanitiser. */
export function safeDiagramSvg(svg: string, scope?: string): string {
  return sanitizeHtml(svg, scope);
}

/**
 * A diagram's source with the event-handler attributes of its HTML-like labels taken out, all
 * else as written: the engine parses label HTML inside the page (its own sanitiser included), so
 * a handler there would meet only the page's policy.
 */
export function diagramSourceWithoutHandlers(source: string): string {
  if (!/\bon/i.test(source) || !source.includes('<')) return source;
  let out = '';
  let read = 0;
  for (const token of tokenizeHtml(source)) {
    read += token.raw.length;
    if (token.kind !== 'startTag' || !token.attrs.some((attr) => attr.name.startsWith('on'))) {
      out += token.raw;
      continue;
    }
    out += writeStartTag(
      token,
      token.attrs.filter((attr) => !attr.name.startsWith('on')),
    );
  }
  // A tag cut off by the end is no token: it stays as written.
  return out + source.slice(read);
}
