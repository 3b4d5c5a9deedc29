import { createNode, type AstNode } from '../../markdown/ast';
import {
  isQuoteLine,
  type QuoteScan,
  scanQuotedLines,
  startQuoteScan,
  stripQuoteMarker,
} from '../../markdown/block/blockquote';
import { isThematicBreak } from '../../markdown/block/thematic-break';
import { escapeHtml, trimWhitespace } from '../../markdown/common/text';
import { trimmedTrialLines, withContainer } from '../../markdown/lazy';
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

  override openingChars(): string {
    return '>';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return readAlertMarker(lines[index]) !== null;
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const marker = readAlertMarker(lines[index]);
    if (!marker) return null;
    // In a trial, a scan that ran off the end of these lines was kept; with lines pushed onto
    // them since, it goes on from there. Exact for the reason a block quote's is: a step reads
    // its line, the scan's own list and, at a lone ">", the next line (which ends the alert at
    // the end of the lines).
    const scan = ctx.takeTrialState<QuoteScan>(this, lines, index) ?? startQuoteScan(index + 1);
    const { node, ranOff } = withContainer(ctx, () => {
      const ranOff = scanQuotedLines(lines, scan, ctx, isThematicBreak);
      const props: Record<string, unknown> = { alertType: marker.alertType, title: marker.title };
      if (marker.title !== '') props.titleNodes = ctx.parseInline(marker.title);
      const children = ctx.parseBlocks(trimmedTrialLines(scan.trialLines));
      return { node: createNode(ALERT_TYPE, scan.next - index, undefined, children, props), ranOff };
    });
    if (ranOff) ctx.keepTrialState(this, lines, index, () => scan);
    return { node, nextIndex: scan.next };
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
