import { createNode, type AstNode } from '../../markdown/ast';
import { isQuoteLine, stripQuoteMarker } from '../../markdown/block/blockquote';
import { isThematicBreak } from '../../markdown/block/thematic-break';
import { escapeHtml, isBlankLine, trimBlankLines, trimWhitespace } from '../../markdown/common/text';
import { isLazyContinuation, withContainer } from '../../markdown/lazy';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { ALERT_MARKER, DEFAULT_ALERT_TYPE, defaultAlertTitle } from './alert-kind';

/** Node type of an alert. */
export const ALERT_TYPE = 'alert';

/** The kind and title of an alert marker line, or null. */
export function readAlertMarker(line: string): { alertType: string; title: string } | null {
  if (!isQuoteLine(line)) return null;
  const match = ALERT_MARKER.exec(stripQuoteMarker(line));
  if (!match) return null;
  return { alertType: match[1].toLowerCase(), title: trimWhitespace(match[2] ?? '') };
}

/** A block quote whose first line names a kind ("> [!TIP] title"): a titled box. */
export class AlertParser extends BlockParser {
  constructor() {
    super(ALERT_TYPE, true);
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return readAlertMarker(lines[index]) !== null;
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const marker = readAlertMarker(lines[index]);
    if (!marker) return null;
    return withContainer(ctx, () => {
      const content: string[] = [];
      let i = index + 1;
      while (i < lines.length) {
        const line = lines[i];
        if (isBlankLine(line)) {
          i++;
          break;
        }
        if (isQuoteLine(line)) {
          const rest = stripQuoteMarker(line);
          if (isBlankLine(rest)) {
            i++;
            // A lone ">" joins two quoted runs; before anything else it ends the alert.
            if (i < lines.length && isQuoteLine(lines[i])) {
              content.push('');
              continue;
            }
            break;
          }
          content.push(rest);
          i++;
          continue;
        }
        if (isThematicBreak(line)) break;
        if (isLazyContinuation(ctx, trimBlankLines(content), line, ctx.parseBlocks)) {
          content.push(line);
          i++;
          continue;
        }
        break;
      }
      const props: Record<string, unknown> = { alertType: marker.alertType, title: marker.title };
      if (marker.title !== '') props.titleNodes = ctx.parseInline(marker.title);
      const node = createNode(
        ALERT_TYPE,
        i - index,
        undefined,
        ctx.parseBlocks(trimBlankLines(content)),
        props,
      );
      return { node, nextIndex: i };
    });
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const kind = typeof node.props?.alertType === 'string' ? node.props.alertType : DEFAULT_ALERT_TYPE;
    const titleNodes = node.props?.titleNodes as AstNode[] | undefined;
    const title =
      titleNodes && titleNodes.length > 0
        ? ctx.renderInline(titleNodes)
        : escapeHtml(defaultAlertTitle(kind));
    const parts = [
      `<div class="dreva-alert dreva-alert--${escapeHtml(kind)}"${this.sourceLineAttrs(node)}>`,
      `<p class="dreva-alert__title">${title}</p>`,
    ];
    const body = ctx.renderBlock(node.children);
    if (body !== '') parts.push(body);
    parts.push('</div>');
    return parts.join('\n');
  }
}
