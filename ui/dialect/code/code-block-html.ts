import { escapeHtml, trimWhitespace } from '../../markdown/common/text';
import { isFoldMarkerLine, planCodeCollapse, type CollapsePlan } from './code-collapse';
import { splitHighlightedLines } from './highlighted-lines';

/** A highlighter: (code, language) to HTML whose spans may cross line feeds. */
export type CodeHighlighter = (code: string, lang: string) => string;

/** The render-relevant code options. */
export interface CodeRenderOptions {
  wrap?: boolean;
  lineNumbers?: boolean;
  highlightJs?: CodeHighlighter;
}

/** What an enhanced block shows besides its code. */
export interface EnhancedCodeBlock {
  code: string;
  lang: string;
  title?: string;
  highlightLines?: readonly number[];
  collapsedLines?: boolean;
  collapsedMaxLines?: number;
}

/** Copy-button label and its "copied" feedback. */
export const COPY_CODE_LABEL = '复制代码';
/** Feedback text shown after copying. */
export const COPY_CODE_COPIED = '已复制';
/** Label of the expand button of a folded block. */
export const EXPAND_CODE_LABEL = '展开代码';

const EXPAND_BUTTON = `<button type="button" class="dreva-code-block__expand" aria-expanded="false"><span class="dreva-code-block__expand-label">${EXPAND_CODE_LABEL}</span><span class="dreva-code-block__expand-icon" aria-hidden="true"></span></button>`;
const COPY_BUTTON = `<button type="button" class="dreva-copy-code-button" aria-label="${COPY_CODE_LABEL}" data-copied="${COPY_CODE_COPIED}"></button>`;

const attr = (name: string, value: string | number): string => ` ${name}="${value}"`;

/** The line elements of a code body, and the fold plan they were written with. */
export function renderCodeBody(
  code: string,
  lang: string,
  highlightLines: readonly number[],
  plan: CollapsePlan | undefined,
  highlighter: CodeHighlighter | undefined,
): { html: string; plan: CollapsePlan } {
  const lines = highlighter ? splitHighlightedLines(highlighter(code, lang)) : code.split('\n');
  const codeClass = `language-${lang}${highlighter ? ' hljs dreva-code-block__highlighted' : ''}`;
  const firstFolded = plan && plan.enabled && plan.hasMore ? plan.visibleCount : Infinity;
  const highlighted = highlightLines.length > 0 ? new Set(highlightLines) : undefined;
  let html = `<div class="dreva-code-block__body"><pre class="dreva-code-block__pre"><code class="${codeClass}"`;
  if (highlighter) html += attr('data-dreva-highlighted', 1);
  html += ' data-dreva-code>';
  for (let index = 0; index < lines.length; index++) {
    const line = lines[index];
    let cls = 'dreva-code-block__line';
    if (highlighted?.has(index + 1)) cls += ' dreva-code-block__line--highlight';
    if (index >= firstFolded) cls += ' dreva-code-block__line--folded';
    const content = highlighter ? line : isFoldMarkerLine(line) ? '' : escapeHtml(line);
    html += `<span class="${cls}">${content}</span>`;
  }
  html += '</code></pre></div>';
  return { html, plan: plan ?? planCodeCollapse(code, { enabled: false }) };
}

/** The enhanced block: header with language, title and copy button, one element per line, expand button when folded. */
export function renderEnhancedHtml(
  block: EnhancedCodeBlock,
  options: CodeRenderOptions,
  sourceAttrs: string,
): string {
  const lang = escapeHtml(trimWhitespace(block.lang));
  const title = trimWhitespace(block.title ?? '');
  const highlightLines = block.highlightLines ?? [];
  const plan = block.collapsedLines
    ? planCodeCollapse(block.code, { enabled: true, maxLines: block.collapsedMaxLines })
    : undefined;
  const body = renderCodeBody(block.code, lang, highlightLines, plan, options.highlightJs);
  const collapsible = body.plan.hasMore;

  let rootClass = 'dreva-code-block';
  if (options.wrap === true) rootClass += ' dreva-code-wrap';
  if (options.lineNumbers === false) rootClass += ' dreva-code-no-line-numbers';
  let html = `<div class="${rootClass}"`;
  if (title !== '') html += attr('data-title', escapeHtml(title));
  html += `${attr('data-lang', lang)}${sourceAttrs}>`;

  let panelClass = `dreva-code-block__panel language-${lang}`;
  if (collapsible) panelClass += ' dreva-code-block__panel--collapsible dreva-code-block__panel--collapsed';
  html += `<div class="${panelClass}"${attr('data-ext', lang)}`;
  if (highlightLines.length > 0) html += attr('data-dreva-highlight-lines', highlightLines.join(','));
  if (collapsible) {
    html += attr('data-dreva-collapsed', 1);
    html += attr('data-dreva-collapsed-visible', body.plan.visibleCount);
    html += attr('data-dreva-collapsed-max', body.plan.maxLines);
    if (body.plan.markerLine !== undefined) html += attr('data-dreva-collapsed-marker', body.plan.markerLine);
  }
  html += '>';

  html += `<div class="dreva-code-block__header"><div class="dreva-code-block__meta"><span class="dreva-code-block__lang">${lang}</span>`;
  if (title !== '') html += `<span class="dreva-code-block__title">${escapeHtml(title)}</span>`;
  html += `</div>${COPY_BUTTON}</div>`;
  html += body.html;
  if (collapsible) html += EXPAND_BUTTON;
  return `${html}</div></div>`;
}

/** A plain pre and code pair, coloured by the highlighter when there is one. */
export function renderPlainGfmCode(
  code: string,
  lang: string,
  options: CodeRenderOptions,
  sourceAttrs: string,
): string {
  const trimmedLang = trimWhitespace(lang);
  const highlighted = options.highlightJs !== undefined && code !== '';
  const content = highlighted ? options.highlightJs!(code, lang) : code === '' ? '' : `${escapeHtml(code)}\n`;
  let codeTag = '<code>';
  if (trimmedLang !== '')
    codeTag = `<code class="language-${escapeHtml(trimmedLang)}${highlighted ? ' hljs' : ''}">`;
  else if (highlighted) codeTag = '<code class="hljs">';
  const pre = options.wrap === true ? '<pre class="dreva-code-wrap"' : '<pre';
  return `${pre}${sourceAttrs}>${codeTag}${content}</code></pre>`;
}
