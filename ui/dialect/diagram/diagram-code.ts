import type { AstNode } from '../../markdown/ast';
import { escapeHtml } from '../../markdown/common/text';
import { BlockParser, type RenderContext } from '../../markdown/parser';
import {
  buildEchartsImageSrc,
  ECHARTS_LANGUAGE,
  renderEchartsBlock,
  type EchartsImageOptions,
} from './echarts';
import {
  buildMermaidImageSrc,
  renderMermaidBlock,
  type DiagramConfig,
  type MermaidImageOptions,
} from './mermaid';

/** Languages drawn as Mermaid diagrams. */
export const MERMAID_LANGUAGES: readonly string[] = ['mermaid', 'graph'];
export { ECHARTS_LANGUAGE };

/**
 * Renders code blocks of the diagram and chart languages as placeholders. It carries the type
 * "code" but is never the registry's code parser: the enhanced code parser holds one and hands
 * it its own options.
 */
export class DiagramCodeParser extends BlockParser {
  constructor() {
    super('code');
  }

  /** The code options this parser renders with. */
  cfg(): DiagramConfig {
    return this.options as DiagramConfig;
  }

  /** The Mermaid image address under this parser's options. */
  buildMermaidImageSrc(code: string, options: MermaidImageOptions = {}): string {
    return buildMermaidImageSrc(code, options, this.cfg());
  }

  /** The chart image address under this parser's options. */
  buildEchartsImageSrc(text: string, options: EchartsImageOptions = {}): string {
    return buildEchartsImageSrc(text, options, this.cfg());
  }

  /** A Mermaid placeholder under this parser's options. */
  renderMermaidBlock(code: string, options: MermaidImageOptions = {}, attrs = ''): string {
    return renderMermaidBlock(code, options, attrs, this.cfg());
  }

  /** A chart placeholder under this parser's options. */
  renderEchartsBlock(text: string, options: EchartsImageOptions = {}, attrs = ''): string {
    return renderEchartsBlock(text, options, attrs, this.cfg());
  }

  /** The placeholder of a diagram or chart code node. */
  override render(node: AstNode, ctx: RenderContext): string {
    const lang = String(node.props?.lang ?? '').toLowerCase();
    const code = node.value ?? '';
    const theme = ctx.isDark ? 'dark' : undefined;
    const maxWidth = node.props?.maxWidth;
    let attrs = this.sourceLineAttrs(node);
    if (typeof maxWidth === 'string' && maxWidth !== '')
      attrs += ` style="max-width:${escapeHtml(maxWidth)}"`;
    if (MERMAID_LANGUAGES.includes(lang)) return this.renderMermaidBlock(code, { theme }, attrs);
    if (lang === ECHARTS_LANGUAGE) return this.renderEchartsBlock(code, { theme }, attrs);
    return '';
  }
}
