import type { AstNode } from '../../markdown/ast';
import { GfmCodeParser } from '../../markdown/block/code';
import { trimWhitespace } from '../../markdown/common/text';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type ParserOptions,
  type RenderContext,
} from '../../markdown/parser';
import { DiagramCodeParser, ECHARTS_LANGUAGE, MERMAID_LANGUAGES } from '../diagram/diagram-code';
import { renderEnhancedHtml, renderPlainGfmCode, type CodeRenderOptions } from './code-block-html';
import { parseCodeInfo } from './code-info';

/** Node type of every fenced code block. */
export const CODE_TYPE = 'code';

const DIAGRAM_LANGUAGES: readonly string[] = [...MERMAID_LANGUAGES, ECHARTS_LANGUAGE];

/** Whether fenced code of a language (as written) is drawn as a diagram or chart instead of shown as code. */
export function isDiagramLanguage(lang: string): boolean {
  return DIAGRAM_LANGUAGES.includes(trimWhitespace(lang).toLowerCase());
}
const MAX_WIDTH = /\bmax-width=(?:"([^"]*)"|'([^']*)'|(\S*))/i;
const PLAIN_NUMBER = /^\d+(?:\.\d+)?$/;

/** The CSS max-width a diagram fence line asks for ("480" becomes "480px"), or the empty text. */
export function readMaxWidth(fenceLine: string): string {
  const match = MAX_WIDTH.exec(fenceLine);
  if (!match) return '';
  const value = trimWhitespace(match[1] ?? match[2] ?? match[3] ?? '');
  return PLAIN_NUMBER.test(value) ? `${value}px` : value;
}

/**
 * Fenced code with highlighted lines, a title, folding and diagram hand-off read from the info
 * string. The fence itself is the core parser's; diagram languages render through a diagram
 * parser of its own, so fenced code keeps one parser whatever is registered.
 */
export class EnhancedCodeParser extends BlockParser {
  // Typed as the base so every call hands the context on, whatever the core parser reads of it.
  private readonly fenced: BlockParser = new GfmCodeParser();
  private readonly diagram = new DiagramCodeParser();

  constructor() {
    super(CODE_TYPE, true);
  }

  override setOptions(partial: ParserOptions): void {
    super.setOptions(partial);
    this.fenced.setOptions(partial);
    this.diagram.setOptions(partial);
  }

  override clearOptions(): void {
    super.clearOptions();
    this.fenced.clearOptions();
    this.diagram.clearOptions();
  }

  /** The diagram renderer this parser hands diagram and chart blocks to. */
  getDiagramParser(): DiagramCodeParser {
    return this.diagram;
  }

  override openingChars(): string | undefined {
    return this.fenced.openingChars();
  }

  override canOpenAt(lines: readonly string[], index: number, ctx: BlockParseContext): boolean {
    return this.fenced.canOpenAt(lines, index, ctx);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    // The core parse says no at a line that is no opening fence.
    const base = this.fenced.parse(lines, index, ctx);
    if (!base?.node || trimWhitespace(String(base.node.props?.lang ?? '')) === '') return base;
    const info = parseCodeInfo(lines[index]);
    if (!info || trimWhitespace(info.lang) === '') return base;
    // Written into the fresh node's own props: a spread copy takes a hidden class of its own, and
    // with the id the engine adds, every code block made one more.
    const props = base.node.props ?? (base.node.props = {});
    props.lang = info.lang;
    if (info.title !== '') props.title = info.title;
    if (info.highlightLines.length > 0) props.highlightLines = info.highlightLines;
    if (info.collapsedLines) {
      props.collapsedLines = true;
      // A count of 0 is not stored, so the default applies.
      if (info.collapsedMaxLines) props.collapsedMaxLines = info.collapsedMaxLines;
    }
    if (isDiagramLanguage(info.lang)) {
      props.lang = info.lang.toLowerCase();
      const maxWidth = readMaxWidth(lines[index]);
      if (maxWidth !== '') props.maxWidth = maxWidth;
    }
    return base;
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const options = this.options as CodeRenderOptions & { enhanced?: unknown; enable?: unknown };
    const enhanced = options.enhanced !== undefined ? options.enhanced : options.enable;
    const props = node.props ?? {};
    const lang = String(props.lang ?? '');
    const code = node.value ?? '';
    const attrs = this.sourceLineAttrs(node);
    const key = trimWhitespace(lang).toLowerCase();
    if (enhanced !== true || key === '') return renderPlainGfmCode(code, lang, options, attrs);
    if (isDiagramLanguage(key)) return this.diagram.render(node, ctx);
    return renderEnhancedHtml(
      {
        code,
        lang,
        title: typeof props.title === 'string' ? props.title : undefined,
        highlightLines: Array.isArray(props.highlightLines) ? (props.highlightLines as number[]) : undefined,
        collapsedLines: props.collapsedLines === true,
        collapsedMaxLines: typeof props.collapsedMaxLines === 'number' ? props.collapsedMaxLines : undefined,
      },
      options,
      attrs,
    );
  }
}
