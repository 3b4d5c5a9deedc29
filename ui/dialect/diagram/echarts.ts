import { trimWhitespace } from '../../markdown/common/text';
import { base64UrlEncode } from '../common/base64url';
import { encodeUriText } from '../common/encode-uri';
import { DEFAULT_ECHARTS_API_HOST, resolveApiHost, type ApiHost } from '../common/image-services';
import { renderPlainGfmCode } from '../code/code-block-html';
import { parseChartOptions } from './chart-options';
import { fallbackAlt, type DiagramConfig } from './mermaid';

/** Options of a chart placeholder: host override, theme ("dark" or none) and image size. */
export interface EchartsImageOptions {
  apiHost?: ApiHost;
  theme?: string;
  width?: number;
  height?: number;
}

/** Language drawn as a chart. */
export const ECHARTS_LANGUAGE = 'echarts';
/** Class of the chart placeholder image that the preview hydrates. */
export const ECHARTS_IMG_CLASS = 'dreva-echarts__img';
/** Chart image width when neither the call nor the options give one. */
export const DEFAULT_ECHARTS_WIDTH = 600;
/** Chart image height when neither the call nor the options give one. */
export const DEFAULT_ECHARTS_HEIGHT = 400;

/** The remote image address of a chart, or the empty text when no host is on. */
export function buildEchartsImageSrc(
  text: string,
  options: EchartsImageOptions = {},
  cfg: DiagramConfig = {},
): string {
  const host = resolveApiHost([options.apiHost, cfg.echartsApiHost], DEFAULT_ECHARTS_API_HOST);
  if (host === null) return '';
  const payload: Record<string, unknown> = {
    width: options.width ?? cfg.echartsWidth ?? DEFAULT_ECHARTS_WIDTH,
    height: options.height ?? cfg.echartsHeight ?? DEFAULT_ECHARTS_HEIGHT,
    options: parseChartOptions(text),
  };
  if (options.theme === 'dark') payload.theme = 'dark';
  return `${host}?data=${encodeUriText(JSON.stringify(payload))}`;
}

/** The placeholder block of a chart; attrs go into the root's start tag. */
export function renderEchartsBlock(
  text: string,
  options: EchartsImageOptions = {},
  attrs = '',
  cfg: DiagramConfig = {},
): string {
  const body = String(text ?? '');
  let src: string;
  try {
    src = buildEchartsImageSrc(body, options, cfg);
  } catch {
    // Options nested past what JSON.stringify can write: the block shows as its source.
    return renderPlainGfmCode(body, ECHARTS_LANGUAGE, {}, attrs);
  }
  const srcAttr = src === '' ? '' : ` src="${src}"`;
  const trimmed = trimWhitespace(body);
  const alt = fallbackAlt(trimmed, src, [options.apiHost, cfg.echartsApiHost]);
  return (
    `<div data-type="echarts" class="dreva-echarts-block"${attrs}>` +
    `<img class="${ECHARTS_IMG_CLASS}" data-echarts="${base64UrlEncode(trimmed)}" style="max-width: 100%"${srcAttr} alt="${alt}" loading="lazy" />` +
    '</div>'
  );
}
