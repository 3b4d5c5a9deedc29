import { createNode, type AstNode } from '../ast';
import { expandLeadingTabs, indentWidth } from '../columns';
import { isBlankLine } from '../common/text';
import { BlockParser, type BlockParseContext, type ParseResult, type RenderContext } from '../parser';
import {
  canStartList,
  itemFirstLineContent,
  listItemInfo,
  nextIndentWidth,
  parseListMarker,
  sameListType,
  updateFenceState,
  type ListItemInfo,
} from './list-marker';
import { isLazyContinuation } from '../lazy';
import { isThematicBreak } from './thematic-break';

/** Node type of one item of a list. */
export const LIST_ITEM = 'list_item';
const PARAGRAPH = 'paragraph';

/** One item's lines as the inner loop collected them. */
interface CollectedItem {
  lines: string[];
  consumed: number;
  sawBlank: boolean;
  endsWithBlank: boolean;
}

/** Bullet and ordered lists with their items, tight or loose. */
export class ListParser extends BlockParser {
  constructor() {
    super('list', true);
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    const info = listItemInfo(lines[index]);
    return info !== null && canStartList(lines, index, info);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const first = listItemInfo(lines[index]);
    if (!first || !canStartList(lines, index, first)) return null;
    const items: AstNode[] = [];
    let looseFromBetween = false;
    let blankAfterItem = false;
    let a = index;
    while (a < lines.length) {
      const info = listItemInfo(lines[a]);
      if (!info) {
        // A definition between items leaves the list; its entry in the store stays.
        if (!isBlankLine(lines[a]) && ctx.canStrongBreak(lines, a, false)) {
          a = Math.max(a + 1, ctx.parseBlockAt(lines, a, false).nextIndex);
          continue;
        }
        break;
      }
      if (isThematicBreak(lines[a]) || !sameListType(info, first)) break;
      if (blankAfterItem && items.length > 0) looseFromBetween = true;
      const item = this.collectItem(lines, a, info, first, ctx);
      blankAfterItem = item.endsWithBlank;
      const loose = item.sawBlank && item.lines.some((line) => isBlankLine(line));
      items.push(createNode(LIST_ITEM, item.consumed, undefined, ctx.parseBlocks(item.lines), { loose }));
      a += item.consumed;
    }
    const node = createNode('list', a - index, undefined, items, {
      ordered: first.isOrdered,
      start: first.start,
      bulletChar: first.bulletChar,
      delimiter: first.delimiter,
      looseFromBetween,
    });
    return { node, nextIndex: a };
  }

  private collectItem(
    lines: readonly string[],
    start: number,
    info: ListItemInfo,
    first: ListItemInfo,
    ctx: BlockParseContext,
  ): CollectedItem {
    const line = lines[start];
    const marker = parseListMarker(line);
    const content = marker && /^ {4}/.test(marker.content) ? expandLeadingTabs(marker.content) : null;
    const itemLines = [content ?? itemFirstLineContent(line, info.contentStart)];
    let fence = updateFenceState(itemLines[0], false, null);
    let sawBlank = false;
    let nested = false;
    let contentCol = info.contentStartCol;
    let a = start + 1;
    let endsWithBlank = false;
    for (; a < lines.length; a++) {
      const current = lines[a];
      if (isBlankLine(current)) {
        if (!fence.inFence) {
          if (!nested) sawBlank = true;
          else {
            const next = nextIndentWidth(lines, a + 1);
            if (next !== null && next < contentCol) sawBlank = true;
          }
        }
        itemLines.push('');
        if (info.isBlank) {
          endsWithBlank = true;
          a++;
          break;
        }
        continue;
      }
      const m = listItemInfo(current, { allowIndented: true });
      if (m && sameListType(m, first) && m.indent > first.indent) {
        nested = true;
        contentCol = Math.max(contentCol, m.contentStartCol);
      }
      const indent = indentWidth(current);
      if (m && sameListType(m, first) && m.indent <= first.indent) break;
      if (m && !sameListType(m, first) && indent < info.contentStartCol) break;
      if (indent >= info.contentStartCol && !m && ctx.canStrongBreak(lines, a, false)) break;
      if (indent >= info.contentStartCol) {
        itemLines.push(expandLeadingTabs(current).slice(info.contentStartCol));
        fence = updateFenceState(itemLines[itemLines.length - 1], fence.inFence, fence.fenceChar);
        continue;
      }
      if (sawBlank) break;
      if (ctx.canStrongBreak(lines, a) && indent < 4) break;
      if (isLazyContinuation(ctx, itemLines, current, (inner) => ctx.parseBlocks(inner))) {
        itemLines.push(current);
        continue;
      }
      break;
    }
    if (info.isBlank) while (itemLines.length > 0 && isBlankLine(itemLines[0])) itemLines.shift();
    let dropped = 0;
    while (itemLines.length > 0 && isBlankLine(itemLines[itemLines.length - 1])) {
      itemLines.pop();
      dropped++;
    }
    if (dropped > 0) endsWithBlank = true;
    return { lines: itemLines, consumed: a - start, sawBlank, endsWithBlank };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const props = node.props ?? {};
    const items = node.children ?? [];
    const loose = props.looseFromBetween === true || items.some((item) => item.props?.loose === true);
    const tag = props.ordered === true ? 'ol' : 'ul';
    const start = props.ordered === true && props.start !== 1 ? ` start="${props.start}"` : '';
    const body = items.map((item) => this.renderListItem(item, ctx, loose)).join('\n');
    return `<${tag}${start}${this.sourceLineAttrs(node)}>\n${body}\n</${tag}>`;
  }

  /** HTML of one item; in a tight list its paragraphs lose their p element. */
  renderListItem(item: AstNode, ctx: RenderContext, loose: boolean): string {
    const children = item.children ?? [];
    if (children.length === 0) return '<li></li>';
    if (loose) return `<li>\n${ctx.renderBlock(children)}\n</li>`;
    const parts = children.map((child) =>
      child.type === PARAGRAPH
        ? ctx.renderInline(child.children)
        : ctx.renderBlock([child]).replace(/\n$/, ''),
    );
    const open = children[0].type === PARAGRAPH ? '<li>' : '<li>\n';
    const close = children[children.length - 1].type === PARAGRAPH ? '</li>' : '\n</li>';
    return open + parts.join('\n') + close;
  }
}
