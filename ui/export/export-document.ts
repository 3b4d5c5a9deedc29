// The standalone copy of the preview: the article cloned from the rendered preview, the style rules
// that frame it on screen and in print, and the HTML file that carries the page's whole stylesheet.
import { basename } from '../core/paths';
import { DOCUMENT_CLASS } from '../markdown/html/document-class';
import { withoutOffscreenMarks } from '../preview/offscreen-blocks';
import { DARK_CLASS } from '../styles/themes';

/** Id of the article that holds the exported copy of the preview. */
export const EXPORT_ID = 'dreva-export';
/** Title of the start page, and of an export of a never-saved document. */
export const APP_TITLE = 'Dreva Markdown';
/** Message when the page has no root element. */
export const NO_ROOT_MESSAGE = '无法找到编辑器根节点';
/** Message when the page has no rendered preview. */
export const NO_PREVIEW_MESSAGE = '无法找到预览内容';

/** The page root and the preview's render element. */
export interface PreviewRender {
  appRoot: HTMLElement;
  render: HTMLElement;
}

/** Finds the page root and the render element of the preview (any render element when no preview holds one). */
export function findPreviewRender(doc: Document = document): PreviewRender {
  const appRoot = doc.getElementById('dreva-root');
  if (!appRoot) throw new Error(NO_ROOT_MESSAGE);
  const render =
    appRoot.querySelector<HTMLElement>('.dreva-preview .dreva-render') ??
    appRoot.querySelector<HTMLElement>('.dreva-render');
  if (!render) throw new Error(NO_PREVIEW_MESSAGE);
  return { appRoot, render };
}

/** The root's class list without dark mode: exports always use the theme's light palette. */
export function lightClassName(root: Element): string {
  return Array.from(root.classList)
    .filter((name) => name !== DARK_CLASS)
    .join(' ')
    .trim();
}

/** What draws the diagrams and charts of a copy of the preview for the light palette (the preview pane). */
export interface ExportDrawings {
  drawForExport(copy: HTMLElement): Promise<void>;
}

/** A deep copy of the preview's render element, every block in it shown. */
export function copyOfRender(render: HTMLElement): HTMLElement {
  return withoutOffscreenMarks(render.cloneNode(true) as HTMLElement);
}

/** A detached article holding a deep copy of the preview's render element, in the light palette. */
export function buildExportArticle(doc: Document = document): HTMLElement {
  const { appRoot, render } = findPreviewRender(doc);
  const article = doc.createElement('article');
  article.id = EXPORT_ID;
  article.className = lightClassName(appRoot);
  article.append(copyOfRender(render));
  return article;
}

// The page's own sheets size html and body to the window with hidden overflow; the file must scroll.
const BASE_CSS = `html, body {
  margin: 0;
  padding: 0;
  height: auto !important;
  overflow: visible !important;
  -webkit-print-color-adjust: exact !important;
  print-color-adjust: exact !important;
}`;

/** The rule that centres the article at the given maximum width in CSS pixels. */
export function exportCss(maxWidth: number): string {
  return `#${EXPORT_ID} {
  max-width: ${maxWidth}px;
  margin: 0 auto;
  padding: 24px;
  box-sizing: border-box;
  width: 100%;
  min-height: 100%;
  background: color-mix(in srgb, var(--dreva-c-text-3) 8%, var(--dreva-c-bg));
}`;
}

/** The rules under print media: page margins, a flowing body, and the article at full width. */
export const printCss = `@page {
  margin: 12mm;
}
html, body {
  height: auto !important;
  min-height: auto !important;
  overflow: visible !important;
  position: static !important;
  margin: 0 !important;
  padding: 0 !important;
  background: transparent !important;
  -webkit-print-color-adjust: exact !important;
  print-color-adjust: exact !important;
}
#${EXPORT_ID} {
  max-width: none !important;
  margin: 0 !important;
  min-height: auto !important;
}`;

/** The style that hides the article on screen and everything else in print. */
export function printIsolationCss(maxWidth: number): string {
  return `@media screen {
  #${EXPORT_ID} {
    display: none !important;
  }
}
${exportCss(maxWidth)}
@media print {
  body > :not(#${EXPORT_ID}) {
    display: none !important;
  }
  #${EXPORT_ID} {
    display: block !important;
  }
${printCss}
}`;
}

/** The rules of one readable style sheet with the address their relative URLs resolve against. */
export interface SheetRules {
  base: string;
  rules: CSSRule[];
}

/** Every readable, non-empty style sheet of the page in document order. */
export function readableSheets(doc: Document = document): SheetRules[] {
  const out: SheetRules[] = [];
  for (const sheet of Array.from(doc.styleSheets)) {
    let rules: CSSRule[];
    try {
      rules = Array.from(sheet.cssRules);
    } catch {
      continue; // the platform refuses to show this sheet's rules
    }
    if (rules.length === 0) continue;
    out.push({ base: sheet.href ?? inlineSheetBase(sheet, doc), rules });
  }
  return out;
}

// An inline sheet of the page resolves against the page's own address, not a <base> set later;
// a document's own sheet against the document's folder, as the preview resolved it.
function inlineSheetBase(sheet: CSSStyleSheet, doc: Document): string {
  const owner = sheet.ownerNode;
  return owner instanceof Element && owner.closest(`.${DOCUMENT_CLASS}`) ? owner.baseURI : doc.URL;
}

/** The text of every rule of every readable style sheet, one rule per line. */
export function collectPageCss(doc: Document = document): string {
  return readableSheets(doc)
    .flatMap((sheet) => sheet.rules.map((rule) => rule.cssText))
    .join('\n');
}

const TITLE_ESCAPES: Record<string, string> = { '&': '&amp;', '"': '&quot;', '<': '&lt;', '>': '&gt;' };

/** The text with the ampersand, the double quote and the angle brackets written as entities. */
export function escapeTitle(text: string): string {
  return text.replace(/[&"<>]/g, (c) => TITLE_ESCAPES[c] ?? c);
}

// A rule's text may hold "</style" inside a string; in the file it would end the style element.
const styleEnd = (css: string) => css.replace(/<\/(style)/gi, (_m, word: string) => `<\\/${word}`);

/** The standalone HTML file of the article; `pageCss` defaults to the page's CSS as it stands. */
export function buildExportDocument(
  title: string,
  article: Element,
  maxWidth: number,
  pageCss: string = collectPageCss(article.ownerDocument ?? document),
): string {
  const css = [BASE_CSS, exportCss(maxWidth), pageCss, `@media print {\n${printCss}\n}`].join('\n');
  return [
    '<!DOCTYPE html>',
    '<html lang="zh-CN">',
    '  <head>',
    '    <meta charset="UTF-8">',
    '    <meta name="viewport" content="width=device-width, initial-scale=1.0">',
    `    <title>${escapeTitle(title)}</title>`,
    '    <style>',
    styleEnd(css),
    '    </style>',
    '  </head>',
    '  <body>',
    article.outerHTML,
    '  </body>',
    '</html>',
    '',
  ].join('\n');
}

/** Title of the exported file: the document's file name, or the program's name for a never-saved one. */
export function exportTitle(path: string | null): string {
  return path ? basename(path) : APP_TITLE;
}

/** The document's file name without ".md" or ".markdown"; "export" when nothing is left. */
export function exportStem(path: string | null): string {
  if (!path) return 'export';
  const name = basename(path);
  const ext = /\.(?:md|markdown)$/i.exec(name);
  const stem = ext ? name.slice(0, ext.index) : name;
  return stem === '' ? 'export' : stem;
}
