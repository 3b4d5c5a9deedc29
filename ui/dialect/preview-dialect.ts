import type { AstNode } from '../markdown/ast';
import { isFoldMarkerLine } from './code/code-collapse';
import { CODE_TYPE, isDiagramLanguage } from './code/enhanced-code';
import { base64UrlDecode } from './common/base64url';
import type { ApiHost } from './common/image-services';
import { parseChartOptions } from './diagram/chart-options';
import { buildEchartsImageSrc } from './diagram/echarts';
import { buildMermaidImageSrc, type DiagramConfig } from './diagram/mermaid';
import { buildMathImageSrc } from './math/math-image-src';
import { DEFAULT_TABLES } from './tables';

/** The block parsers whose options the placeholder addresses are built with. */
interface OptionSource {
  getBlockParser(type: string): { getOptions(): object } | undefined;
}

/**
 * What a preview of this dialect takes from it beyond its parser tables: the diagram and math
 * placeholders and which code blocks show their source.
 */
export const PREVIEW_DIALECT = {
  tables: DEFAULT_TABLES,
  placeholders: { base64UrlDecode, parseChartOptions },
  /** Remote placeholder addresses built as the parsers build them, with their options when asked. */
  remoteImages(parsers: OptionSource) {
    const mathHost = () =>
      (parsers.getBlockParser('math_block')?.getOptions() as { apiHost?: ApiHost })?.apiHost;
    const code = () => (parsers.getBlockParser(CODE_TYPE)?.getOptions() ?? {}) as DiagramConfig;
    return {
      base64UrlDecode,
      math: (tex: string, opts: { inline: boolean; color?: string }) =>
        buildMathImageSrc(tex, opts, mathHost()),
      mermaid: (source: string, opts: { theme?: string }) => buildMermaidImageSrc(source, opts, code()),
      echarts: (text: string, opts: { theme?: string }) => buildEchartsImageSrc(text, opts, code()),
    };
  },
  code: {
    // Fenced code shown as code: a diagram's is drawn.
    source(node: AstNode): string | null {
      return node.type === CODE_TYPE && !isDiagramLanguage(String(node.props?.lang ?? ''))
        ? (node.value ?? '')
        : null;
    },
    // A fold marker line shows empty.
    showsLine(source: string, shown: string): boolean {
      return source === shown || (shown === '' && isFoldMarkerLine(source));
    },
  },
};
