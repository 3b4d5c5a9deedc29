import { base64UrlDecode } from '../dialect/common/base64url';
import type { ApiHost } from '../dialect/common/image-services';
import { parseChartOptions } from '../dialect/diagram/chart-options';
import { buildEchartsImageSrc } from '../dialect/diagram/echarts';
import { buildMermaidImageSrc, type DiagramConfig } from '../dialect/diagram/mermaid';
import { buildMathImageSrc } from '../dialect/math/math-image-src';
import type { PlaceholderCodec } from './graph-hydrator';
import type { RemoteImageBuilders } from './remote-images';

/** The placeholder helpers hydration shares with the diagram renderers. */
export const placeholderCodec: PlaceholderCodec = { base64UrlDecode, parseChartOptions };

/** The current options of the preview's math and code parsers. */
export interface PlaceholderParserOptions {
  math: { apiHost?: ApiHost };
  code: DiagramConfig;
}

/** Remote placeholder addresses built the way the preview's own parsers build them. */
export function remoteImageBuilders(options: () => PlaceholderParserOptions): RemoteImageBuilders {
  return {
    base64UrlDecode,
    math: (tex, opts) => buildMathImageSrc(tex, opts, options().math.apiHost),
    mermaid: (source, opts) => buildMermaidImageSrc(source, opts, options().code),
    echarts: (text, opts) => buildEchartsImageSrc(text, opts, options().code),
  };
}
