import { createNode, type AstNode } from '../ast';
import { expandLeadingTabs, indentWidth } from '../columns';
import { isBlankLine, withoutFinalLineFeed } from '../common/text';
import { BlockParser, type BlockParseContext, type ParseResult, type RenderContext } from '../parser';
import {
  canStartList,
  itemFirstLineContent,
  LIST_MARKER_CHARS,
  listItemInfo,
  nextIndentWidth,
  parseListMarker,
  sameListType,
  updateFenceState,
  type ListItemInfo,
} from './list-marker';
import { isLazyContinuation } from '../lazy';
import { isThematicBreak } from './thematic-break';
import { setextUnderlineLevel } from './setext-heading';

/** Node type of one item of a list. */
export const LIST_ITEM = 'list_item';
const PARAGRAPH = 'paragraph';
// Items nest at any indentation.
const INDENTED_MARKERS = { allowIndented: true } as const;
// The bits of lastLineOpeners.
const WEAK_OPENS = 1;
const STRONG_OPENS = 2;

/** The prop of a list that holds the definitions read between (or after) its items. */
export const LIST_DEFINITIONS_KEY = 'definitions';

/** A definition a list read between its items: not a child, it renders nothing. */
export interface ListDefinition {
  /** Its first line, counted from the list's first line. */
  offset: number;
  node: AstNode;
}

/**
 * The definitions a list read after its items, when they are its only ones: undefined when it
 * read none, null when its items hold definitions too (a block that parsed one is marked
 * globalEffect, and so is every block around it).
 */
export function ownDefinitions(list: AstNode): readonly ListDefinition[] | null | undefined {
  const read = list.props?.[LIST_DEFINITIONS_KEY] as readonly ListDefinition[] | undefined;
  if (!read) return undefined;
  const marked = (nodes: readonly AstNode[] | undefined): boolean =>
    (nodes ?? []).some((n) => n.props?.globalEffect === true || marked(n.children));
  return marked(list.children) ? null : read;
}

/** One item's lines as the inner loop collected them. */
interface CollectedItem {
  lines: string[];
  consumed: number;
  sawBlank: boolean;
  endsWithBlank: boolean;
}

/** How far the scan of one item has gone. */
interface ItemScan {
  /** The item's lines so far, before blank ones are trimmed off; a list that only grows. */
  lines: string[];
  /**
   * The same without the blank lines an item with an empty marker line begins with (the list
   * itself for other items): the item's content, one list that only grows.
   */
  body: string[];
  fence: { inFence: boolean; fenceChar: string | null };
  sawBlank: boolean;
  nested: boolean;
  contentCol: number;
  /** The next line to look at. */
  next: number;
  endsWithBlank: boolean;
  /** A blank line's look-ahead found no line after it: the scan depends on the lines' end. */
  readPastEnd: boolean;
  /** The lines where no weak opener could open (a definition's look-ahead reads on). */
  weakChecks: number[];
}

/** A trial's list whose last item ran off the end of the lines, and how it stood there. */
interface ListTrialState {
  /** The items before the last one. */
  items: AstNode[];
  looseFromBetween: boolean;
  /** Where the last item starts, its marker and its scan. */
  start: number;
  info: ListItemInfo;
  scan: ItemScan;
  /** Whether a weak and a strong opener could open at the last line, which read the next line (bits). */
  lastLineOpeners: number;
}

/** Bullet and ordered lists with their items, tight or loose. */
export class ListParser extends BlockParser {
  private infoLine: string | undefined;
  private info: ListItemInfo | null = null;

  constructor() {
    super('list', true);
  }

  override openingChars(): string {
    return LIST_MARKER_CHARS;
  }

  override canOpenAt(lines: readonly string[], index: number, ctx: BlockParseContext): boolean {
    const info = this.markerInfo(lines[index]);
    return info !== null && canStartList(info, ctx.previousLine(lines, index));
  }

  // The engine asks canOpenAt and then parse at one line, and a container's lazy trials parse
  // its list again at every line: the marker of the line asked last is kept (records are never
  // changed).
  private markerInfo(line: string): ListItemInfo | null {
    if (line !== this.infoLine) {
      this.infoLine = line;
      this.info = listItemInfo(line);
    }
    return this.info;
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const first = this.markerInfo(lines[index]);
    if (!first || !canStartList(first, ctx.previousLine(lines, index))) return null;
    // A trial of these lines before lines were pushed onto them may have kept its last item.
    const kept = ctx.takeTrialState<ListTrialState>(this, lines, index);
    let resumed = kept && canResume(kept, lines, ctx) ? kept : undefined;
    const before = resumed?.items;
    // A list of one item (a long lazy item's, tested at every line) gets a list of one, not
    // one pushed from empty with room for seventeen.
    let items: AstNode[] = before && before.length > 0 ? before.slice() : [];
    let looseFromBetween = resumed?.looseFromBetween ?? false;
    let blankAfterItem = false;
    let sawDefinition = false;
    // The definitions read between items, each at its line in the list: the list's only trace of them.
    let definitions: ListDefinition[] | undefined;
    let runningOff: { start: number; info: ListItemInfo; scan: ItemScan } | undefined;
    let a = resumed ? resumed.start : index;
    while (a < lines.length) {
      let info: ListItemInfo | null;
      let scan: ItemScan | undefined;
      if (resumed) {
        ({ info, scan } = resumed);
        resumed = undefined;
      } else {
        info = listItemInfo(lines[a]);
        if (!info) {
          // A definition between items leaves the list; its entry in the store stays.
          if (!isBlankLine(lines[a]) && ctx.canStrongBreak(lines, a, false)) {
            sawDefinition = true;
            const read = ctx.parseBlockAt(lines, a, false);
            if (read.node) (definitions ??= []).push({ offset: a - index, node: read.node });
            a = Math.max(a + 1, read.nextIndex);
            continue;
          }
          break;
        }
        if (isThematicBreak(lines[a]) || !sameListType(info, first)) break;
        if (blankAfterItem && items.length > 0) looseFromBetween = true;
        scan = undefined;
      }
      scan ??= this.startItem(lines, a, info);
      const ranOff = this.scanItem(lines, info, first, scan, ctx);
      const item = collectedItem(scan, a);
      if (ranOff && !scan.readPastEnd && !sawDefinition) runningOff = { start: a, info, scan };
      blankAfterItem = item.endsWithBlank;
      const loose = item.sawBlank && item.lines.some((line) => isBlankLine(line));
      const itemNode = createNode(LIST_ITEM, item.consumed, undefined, ctx.parseBlocks(item.lines), {
        loose,
      });
      if (items.length === 0) items = [itemNode];
      else items.push(itemNode);
      a += item.consumed;
    }
    // An item that ran off the end is the last one, and nothing changes after it.
    if (runningOff) {
      const last = runningOff;
      // Fields named one by one: a spread here cost more than the rest of the lazy test.
      ctx.keepTrialState(this, lines, index, () => ({
        start: last.start,
        info: last.info,
        scan: last.scan,
        // The kept items themselves when only the last item was added to them (never changed).
        items: before && items.length === before.length + 1 ? before : items.slice(0, -1),
        looseFromBetween,
        lastLineOpeners: lastLineOpeners(lines, lines.length, ctx),
      }));
    }
    const node = createNode('list', a - index, undefined, items, {
      ordered: first.isOrdered,
      start: first.start,
      bulletChar: first.bulletChar,
      delimiter: first.delimiter,
      looseFromBetween,
    });
    if (definitions) node.props![LIST_DEFINITIONS_KEY] = definitions;
    return { node, nextIndex: a };
  }

  // The scan of an item before any line after its marker line.
  private startItem(lines: readonly string[], start: number, info: ListItemInfo): ItemScan {
    const line = lines[start];
    const marker = parseListMarker(line);
    const content =
      marker && line.startsWith('    ', marker.contentOffset)
        ? expandLeadingTabs(line.slice(marker.contentOffset))
        : null;
    const itemLines = [content ?? itemFirstLineContent(line, info.contentStart)];
    const body = !info.isBlank ? itemLines : isBlankLine(itemLines[0]) ? [] : [itemLines[0]];
    return {
      lines: itemLines,
      body,
      fence: updateFenceState(itemLines[0], false, null),
      sawBlank: false,
      nested: false,
      contentCol: info.contentStartCol,
      next: start + 1,
      endsWithBlank: false,
      readPastEnd: false,
      weakChecks: [],
    };
  }

  // Takes lines into the item; true when it ran off the end of lines rather than stopping.
  private scanItem(
    lines: readonly string[],
    info: ListItemInfo,
    first: ListItemInfo,
    scan: ItemScan,
    ctx: BlockParseContext,
  ): boolean {
    const itemLines = scan.lines;
    for (; scan.next < lines.length; scan.next++) {
      const a = scan.next;
      const current = lines[a];
      if (isBlankLine(current)) {
        if (!scan.fence.inFence) {
          if (!scan.nested) scan.sawBlank = true;
          else {
            const next = nextIndentWidth(lines, a + 1);
            if (next === null) scan.readPastEnd = true;
            if (next !== null && next < scan.contentCol) scan.sawBlank = true;
          }
        }
        addItemLine(scan, '');
        // An item may begin with one blank line at most: an empty marker line and a blank line
        // end it, while an item whose content began on the next line goes on past blanks.
        if (info.isBlank && scan.body.length === 0) {
          scan.endsWithBlank = true;
          scan.next++;
          return false;
        }
        continue;
      }
      const m = listItemInfo(current, INDENTED_MARKERS);
      if (m && sameListType(m, first) && m.indent > first.indent) {
        scan.nested = true;
        scan.contentCol = Math.max(scan.contentCol, m.contentStartCol);
      }
      const indent = indentWidth(current);
      if (m && sameListType(m, first) && m.indent <= first.indent) return false;
      if (m && !sameListType(m, first) && indent < info.contentStartCol) return false;
      if (indent >= info.contentStartCol && !m) {
        if (ctx.canStrongBreak(lines, a, false)) return false;
        scan.weakChecks.push(a);
      }
      if (indent >= info.contentStartCol) {
        addItemLine(scan, expandLeadingTabs(current).slice(info.contentStartCol));
        scan.fence = updateFenceState(
          itemLines[itemLines.length - 1],
          scan.fence.inFence,
          scan.fence.fenceChar,
        );
        continue;
      }
      if (scan.sawBlank) return false;
      if (ctx.canStrongBreak(lines, a) && indent < 4) return false;
      if (isLazyContinuation(ctx, itemLines, current, ctx.parseBlocks)) {
        addItemLine(scan, current);
        continue;
      }
      return false;
    }
    return true;
  }

  override render(node: AstNode, ctx: RenderContext): string {
    return renderList(node, ctx, this.sourceLineAttrs(node));
  }
}

/** What a kind of list adds to the list's HTML: a class on the list, attributes and a marker on items. */
export interface ListItemHook {
  readonly listClass: string;
  /** The item's attributes and the marker put before its first content; either may be empty. */
  item(item: AstNode): { attrs: string; marker: string };
}

const PLAIN_ITEM = { attrs: '', marker: '' };

/** HTML of a list; a hook adds its class to the list and its attributes and marker to each item. */
export function renderList(
  node: AstNode,
  ctx: RenderContext,
  sourceAttrs: string,
  hook?: ListItemHook,
): string {
  const props = node.props ?? {};
  const items = node.children ?? [];
  const loose = isLooseList(node);
  const tag = props.ordered === true ? 'ol' : 'ul';
  const listClass = hook ? ` class="${hook.listClass}"` : '';
  const start = props.ordered === true && props.start !== 1 ? ` start="${props.start}"` : '';
  let body = '';
  for (let i = 0; i < items.length; i++) {
    if (i > 0) body += '\n';
    body += renderListItem(items[i], ctx, loose, hook);
  }
  return `<${tag}${listClass}${start}${sourceAttrs}>\n${body}\n</${tag}>`;
}

/** HTML of one item; in a tight list its paragraphs lose their p element. */
function renderListItem(item: AstNode, ctx: RenderContext, loose: boolean, hook?: ListItemHook): string {
  const { attrs, marker } = hook ? hook.item(item) : PLAIN_ITEM;
  const children = item.children ?? [];
  const open = `<li${attrs}>`;
  if (children.length === 0) return `${open}${marker}</li>`;
  if (loose) {
    if (!hook) return `${open}\n${ctx.renderBlock(children)}\n</li>`;
    // Block by block, so that the marker can stand inside the first paragraph.
    const parts = children
      .map((child, k) =>
        k === 0 && child.type === PARAGRAPH && marker !== ''
          ? `<p>${marker}${ctx.renderInline(child.children)}</p>`
          : withoutFinalLineFeed(ctx.renderBlock([child])),
      )
      .filter((html) => html !== '');
    return `${open}\n${parts.join('\n')}\n</li>`;
  }
  let html = children[0].type === PARAGRAPH ? open : `${open}\n`;
  for (let k = 0; k < children.length; k++) {
    const child = children[k];
    if (k > 0) html += '\n';
    // The marker leads a first paragraph, or the item's only block.
    if (k === 0 && (child.type === PARAGRAPH || children.length === 1)) html += marker;
    html +=
      child.type === PARAGRAPH
        ? ctx.renderInline(child.children)
        : withoutFinalLineFeed(ctx.renderBlock([child]));
  }
  return html + (children[children.length - 1].type === PARAGRAPH ? '</li>' : '\n</li>');
}

/** Whether a list's items are separated by blank lines, or any of its items holds one. */
export function isLooseList(node: AstNode): boolean {
  if (node.props?.looseFromBetween === true) return true;
  const items = node.children ?? [];
  for (let i = 0; i < items.length; i++) if (items[i].props?.loose === true) return true;
  return false;
}

// Adds a line to an item's lines and, once its content has begun, to its body.
function addItemLine(scan: ItemScan, line: string): void {
  scan.lines.push(line);
  if (scan.body !== scan.lines && (scan.body.length > 0 || !isBlankLine(line))) scan.body.push(line);
}

// The item as the list builds it: blank lines at the end trimmed off a copy, so that the scan's
// own lists stay as the trials saw them.
function collectedItem(scan: ItemScan, start: number): CollectedItem {
  const all = scan.body;
  let to = all.length;
  while (to > 0 && isBlankLine(all[to - 1])) to--;
  const lines = to === all.length ? all : all.slice(0, to);
  const endsWithBlank = scan.endsWithBlank || to < all.length;
  return { lines, consumed: scan.next - start, sawBlank: scan.sawBlank, endsWithBlank };
}

/**
 * Whether a list kept by a trial of the first lines of these lines can go on where its last
 * item stopped, as a parse from its first line would. Strong openers read no further than the
 * next line, except the setext look-ahead, which ends where it ended when no added line is blank
 * or an underline; so every decision before the old last line stands but those of weak openers
 * (a definition reads on over the lines after it), which are asked again, and those at the old
 * last line stand when its openers answer as they did.
 */
function canResume(kept: ListTrialState, lines: readonly string[], ctx: BlockParseContext): boolean {
  const end = kept.scan.next;
  for (let r = end; r < lines.length; r++) {
    if (isBlankLine(lines[r]) || setextUnderlineLevel(lines[r]) > 0) return false;
  }
  if (lastLineOpeners(lines, end, ctx) !== kept.lastLineOpeners) return false;
  const { weakChecks } = kept.scan;
  for (let k = 0; k < weakChecks.length; k++)
    if (ctx.canStrongBreak(lines, weakChecks[k], false)) return false;
  return true;
}

// Whether some weak (WEAK_OPENS) or strong (STRONG_OPENS) opener can open at the line before
// end; both read the next line.
function lastLineOpeners(lines: readonly string[], end: number, ctx: BlockParseContext): number {
  const r = end - 1;
  return (
    (ctx.canStrongBreak(lines, r, false) ? WEAK_OPENS : 0) | (ctx.canStrongBreak(lines, r) ? STRONG_OPENS : 0)
  );
}
