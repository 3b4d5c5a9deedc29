import { createNode, type AstNode } from '../../markdown/ast';
import { BlockParser, type BlockParseContext, type ParseResult } from '../../markdown/parser';
import { FRONT_MATTER_KEY, FRONT_MATTER_TYPE, isFrontMatterFence } from './front-matter-keys';
import { parseFrontMatterYaml } from './front-matter-yaml';

export { FRONT_MATTER_KEY, FRONT_MATTER_TYPE };

/** The YAML block between two "---" lines at the document's start; renders nothing. */
export class FrontmatterParser extends BlockParser {
  constructor() {
    super(FRONT_MATTER_TYPE, true);
  }

  override openingChars(): string {
    return '-';
  }

  override canOpenAt(lines: readonly string[], index: number, ctx: BlockParseContext): boolean {
    return ctx.isDocumentStart(lines, index) && isFrontMatterFence(lines[index]);
  }

  override anchoredAtDocumentStart(): boolean {
    return true;
  }

  override isAnchorLine(line: string): boolean {
    return isFrontMatterFence(line);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    if (!this.canOpenAt(lines, index, ctx)) return null;
    let close = index + 1;
    while (close < lines.length && !isFrontMatterFence(lines[close])) close++;
    if (close >= lines.length) return null;
    const mapping = parseFrontMatterYaml(lines.slice(index + 1, close));
    // An empty mapping is no front matter: the lines stay ordinary Markdown.
    if (Object.keys(mapping).length === 0) return null;
    ctx.store.set(FRONT_MATTER_KEY, mapping);
    const node: AstNode = createNode(FRONT_MATTER_TYPE, close + 1 - index, undefined, undefined, {
      invisible: true,
      globalEffect: true,
      parserStore: { [FRONT_MATTER_KEY]: mapping },
    });
    return { node, nextIndex: close + 1 };
  }

  override render(): string {
    return '';
  }
}
