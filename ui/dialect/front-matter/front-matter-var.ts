import { createNode, type AstNode } from '../../markdown/ast';
import { escapeHtml } from '../../markdown/common/text';
import { InlineParser, type ParseResult, type RenderContext } from '../../markdown/parser';
import { FRONT_MATTER_KEY } from './front-matter';
import { formatFrontMatterValue, resolveFrontMatterPath } from './front-matter-value';

/** Node type of a front-matter variable. */
export const FRONT_MATTER_VAR_TYPE = 'frontmatter_var';

const VARIABLE = /^\[\[([\w.-]+)\]\]/;

/** "[[a.b]]": the front matter value at that path, or the source text when there is none. */
export class FrontmatterVarParser extends InlineParser {
  constructor() {
    super(FRONT_MATTER_VAR_TYPE, true);
  }

  override openingChars(): string {
    return '[';
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '[' && text[index + 1] === '[';
  }

  override parse(text: string, index: number): ParseResult | null {
    const match = VARIABLE.exec(text.slice(index));
    if (!match) return null;
    const node: AstNode = createNode(FRONT_MATTER_VAR_TYPE, match[0].length, undefined, undefined, {
      varName: match[1],
      raw: match[0],
    });
    return { node, nextIndex: index + match[0].length };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const path = String(node.props?.varName ?? '');
    const value = formatFrontMatterValue(resolveFrontMatterPath(ctx.store.get(FRONT_MATTER_KEY), path));
    return escapeHtml(value ?? String(node.props?.raw ?? ''));
  }
}
