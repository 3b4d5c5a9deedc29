import { escapeHtml, trimWhitespace } from '../../markdown/common/text';
import { base64UrlEncode } from '../common/base64url';
import {
  DEFAULT_MERMAID_API_HOST,
  isApiHostOff,
  resolveApiHost,
  type ApiHost,
} from '../common/image-services';

/** Options of a Mermaid placeholder: the host override and the theme ("dark" or none). */
export interface MermaidImageOptions {
  apiHost?: ApiHost;
  theme?: string;
}

/** Code options the diagram renderers fall back on. */
export interface DiagramConfig {
  mermaidApiHost?: ApiHost;
  echartsApiHost?: ApiHost;
  echartsWidth?: number;
  echartsHeight?: number;
}

/** Class of the Mermaid placeholder image that the preview hydrates. */
export const MERMAID_IMG_CLASS = 'dreva-mermaid__img';

/** The remote image address of a diagram, or the empty text when no host is on. */
export function buildMermaidImageSrc(
  code: string,
  options: MermaidImageOptions = {},
  cfg: DiagramConfig = {},
): string {
  const c = trimWhitespace(String(code ?? ''));
  if (c === '') return '';
  const host = resolveApiHost([options.apiHost, cfg.mermaidApiHost], DEFAULT_MERMAID_API_HOST);
  if (host === null) return '';
  const payload = JSON.stringify({ code: c, mermaid: { theme: 'default' } });
  const src = `${host}/svg/${base64UrlEncode(payload)}`;
  return options.theme === 'dark' ? `${src}?theme=dark` : src;
}

/**
 * The alt text of a diagram or chart placeholder: its source when no remote image stands in
 * for it and no host was switched off for a local engine, so a renderer without either shows
 * what was written; otherwise empty.
 */
export function fallbackAlt(source: string, src: string, hosts: readonly ApiHost[]): string {
  return src === '' && !isApiHostOff(hosts) ? escapeHtml(source) : '';
}

/** The placeholder figure of a Mermaid diagram; attrs go into the figure's start tag. */
export function renderMermaidBlock(
  code: string,
  options: MermaidImageOptions = {},
  attrs = '',
  cfg: DiagramConfig = {},
): string {
  const c = trimWhitespace(String(code ?? ''));
  const src = buildMermaidImageSrc(c, options, cfg);
  const srcAttr = src === '' ? '' : ` src="${src}"`;
  const alt = fallbackAlt(c, src, [options.apiHost, cfg.mermaidApiHost]);
  return (
    `<figure data-type="mermaid" class="dreva-mermaid-block"${attrs}>` +
    `<img class="${MERMAID_IMG_CLASS}" data-mermaid="${base64UrlEncode(c)}" style="max-width: 100%"${srcAttr} alt="${alt}" loading="lazy" />` +
    '</figure>'
  );
}
