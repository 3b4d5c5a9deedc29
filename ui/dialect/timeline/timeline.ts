import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { escapeHtml, trimBlankLines } from '../../markdown/common/text';
import { scanContainerBody } from '../fence/fence-scan';
import { readQuotedAttr } from '../fence/quoted-attr';
import { matchTimelineEntry, parseTimelineStamp } from './timeline-entry';

/** Opener of a timeline; the rest of the line is its header. */
export const TIMELINE_OPENER = /^ {0,3}:::(?!:)\s+timeline(?:\s+(.*))?$/;

/** Sides a timeline may stand on; the first is the default. */
export const TIMELINE_PLACEMENTS = ['left', 'right', 'between'] as const;
/** Line styles of a timeline; the first is the default. */
export const TIMELINE_LINES = ['solid', 'dashed', 'dotted'] as const;

/** A timeline's header: its placement and line style. */
export interface TimelineAttrs {
  placement: string;
  line: string;
}

/** A header value: double-quoted, else unquoted up to white space or a quote, else empty. */
export function readAttrValue(text: string, key: string): string {
  const quoted = readQuotedAttr(text, key);
  if (quoted !== '') return quoted;
  const bare = new RegExp(`\\b${key}=([^\\s"]+)`).exec(text);
  return bare ? bare[1] : '';
}

function oneOf(value: string, allowed: readonly string[]): string {
  return allowed.includes(value) ? value : allowed[0];
}

/** Reads placement and line from a timeline header, falling back to left and solid. */
export function parseTimelineAttrs(header: string): TimelineAttrs {
  const text = header.trim();
  return {
    placement: oneOf(readAttrValue(text, 'placement'), TIMELINE_PLACEMENTS),
    line: oneOf(readAttrValue(text, 'line'), TIMELINE_LINES),
  };
}

/** One timeline entry: bracket, title and the lines of its body. */
export interface TimelineEntryLines {
  bracket: string;
  title: string;
  lines: string[];
}

/** Cuts a timeline body at its entry lines; lines before the first entry are dropped. */
export function splitTimelineItems(lines: readonly string[]): TimelineEntryLines[] {
  const entries: TimelineEntryLines[] = [];
  for (const line of lines) {
    const entry = matchTimelineEntry(line);
    if (entry) entries.push({ ...entry, lines: [] });
    else entries.at(-1)?.lines.push(line);
  }
  return entries;
}

/** Dated entries along a line, on one side or alternating. */
export class TimelineParser extends BlockParser {
  constructor() {
    super('timeline');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return TIMELINE_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const opener = TIMELINE_OPENER.exec(lines[index]);
    if (!opener) return null;
    const body = scanContainerBody(lines, index + 1);
    if (!body.closed) return null;
    const attrs = parseTimelineAttrs(opener[1] ?? '');
    const entries = splitTimelineItems(trimBlankLines(body.innerLines));
    if (entries.length === 0) return null;
    const items = entries.map((entry) => {
      const { time, itemType } = parseTimelineStamp(entry.bracket);
      return createNode('timeline_item', 0, undefined, ctx.parseBlocks(trimBlankLines(entry.lines)), {
        title: entry.title,
        titleLineNodes: entry.title === '' ? [] : [ctx.parseInline(entry.title)],
        time,
        itemType,
        line: attrs.line,
      });
    });
    const node = createNode('timeline', body.nextIndex - index, undefined, items, { ...attrs });
    return { node, nextIndex: body.nextIndex };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const placement = String(node.props?.placement);
    const items = (node.children ?? []).map((item, k) => {
      const side = placement === 'between' && k % 2 === 1 ? 'right' : 'left';
      const titleLines = (item.props?.titleLineNodes as AstNode[][] | undefined) ?? [];
      const time = String(item.props?.time ?? '');
      return [
        `<div class="dreva-timeline-item dreva-timeline-item--${item.props?.itemType}` +
          ` dreva-timeline-item--line-${item.props?.line} dreva-timeline-item--placement-${side}">`,
        '<div class="dreva-timeline-line"><span class="dreva-timeline-point"></span></div>',
        '<div class="dreva-timeline-container">',
        '<div class="dreva-timeline-content">',
        titleLines.length > 0
          ? `<p class="dreva-timeline-title">${titleLines.map((nodes) => ctx.renderInline(nodes)).join('<br>')}</p>`
          : '',
        ctx.renderBlock(item.children),
        '</div>',
        time !== '' ? `<p class="dreva-timeline-time">${escapeHtml(time)}</p>` : '',
        '</div>',
        '</div>',
      ].join('');
    });
    return (
      `<div class="dreva-timeline dreva-timeline--placement-${placement}"${this.sourceLineAttrs(node)}>` +
      `<div class="dreva-timeline-box">${items.join('')}</div></div>`
    );
  }
}
