import { sanitizeHtml } from '../markdown/html/sanitize';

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

/** A drawn diagram's SVG as it may enter the page: through the raw-HTML sanitiser. */
export function safeDiagramSvg(svg: string): string {
  return sanitizeHtml(svg);
}
