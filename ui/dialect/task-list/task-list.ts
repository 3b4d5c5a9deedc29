import type { AstNode } from '../../markdown/ast';
import { isBlankLine } from '../../markdown/common/text';
import { ListParser } from '../../markdown/block/list';
import { listItemInfo, sameListType, type ListItemInfo } from '../../markdown/block/list-marker';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type ParserOptions,
  type RenderContext,
} from '../../markdown/parser';
import { isThematicBreak } from '../../markdown/block/thematic-break';
import { readTaskLine } from './task-lines';
import { renderTaskList } from './task-list-render';

const LIST = 'list';

// Lines that begin no item inside a list are definitions the list took out; skip past them.
type SkipLine = (cursor: number) => number;

/**
 * The first line of every item of a list starting at line start: items follow each other,
 * separated only by definitions, which skip moves over.
 */
function itemStartLines(list: AstNode, lines: readonly string[], start: number, skip: SkipLine): number[] {
  const first = listItemInfo(lines[start], { allowIndented: true });
  const starts: number[] = [];
  let cursor = start;
  for (const item of list.children ?? []) {
    while (cursor < lines.length && !isItemLine(lines[cursor], first)) cursor = skip(cursor);
    starts.push(cursor);
    cursor += Math.max(item.length, 1);
  }
  return starts;
}

function isItemLine(line: string | undefined, first: ListItemInfo | null): boolean {
  return line !== undefined && sameListType(listItemInfo(line, { allowIndented: true }), first);
}

/**
 * The first line of every item of a list starting at line start, and of every list standing
 * directly in one of its items, at any depth.
 */
function collectItemStarts(
  list: AstNode,
  lines: readonly string[],
  start: number,
  skip: SkipLine,
  into: Map<AstNode, number> = new Map(),
): Map<AstNode, number> {
  const starts = itemStartLines(list, lines, start, skip);
  (list.children ?? []).forEach((item, k) => {
    const line = starts[k];
    into.set(item, line);
    // An empty first line is dropped from the item's content, so its blocks start one line on.
    const info = listItemInfo(lines[line] ?? '', { allowIndented: true });
    let offset = line + (info?.isBlank ? 1 : 0);
    for (const child of item.children ?? []) {
      if (child.type === LIST) collectItemStarts(child, lines, offset, (cursor) => cursor + 1, into);
      offset += Math.max(child.length, 0);
    }
  });
  return into;
}

/**
 * Gives every item whose first line carried a marker its state, down through lists that stand
 * directly in items; marks lists with task items. Returns whether this list has one.
 */
function attachStates(
  list: AstNode,
  starts: ReadonlyMap<AstNode, number>,
  states: ReadonlyMap<number, string>,
): boolean {
  let hasTask = false;
  for (const item of list.children ?? []) {
    const state = states.get(starts.get(item) ?? -1);
    const props = (item.props ??= {});
    if (state !== undefined) props.task = { state };
    if (props.task !== undefined) hasTask = true;
    for (const child of item.children ?? []) {
      if (child.type === LIST && attachStates(child, starts, states)) (child.props ??= {}).isTaskList = true;
    }
  }
  return hasTask;
}

// Definitions a list took out are skipped by parsing them again.
function definitionSkipper(lines: readonly string[], ctx: BlockParseContext): SkipLine {
  return (cursor) =>
    isBlankLine(lines[cursor])
      ? cursor + 1
      : Math.max(cursor + 1, ctx.parseBlockAt(lines, cursor, false).nextIndex);
}

/**
 * The lines as a read-only view with some lines replaced (keyed by index as text, as property
 * reads arrive). Copying a long document's lines for every task list made its parse quadratic.
 */
function linesWithReplacements(
  lines: readonly string[],
  replaced: ReadonlyMap<string, string>,
): readonly string[] {
  return new Proxy(lines, {
    get: (target, key, receiver) =>
      typeof key === 'string' && replaced.has(key) ? replaced.get(key) : Reflect.get(target, key, receiver),
  });
}

/** Bullet lists whose items begin with "[ ]", "[x]" and five more markers; other lists go to the core parser. */
export class TaskListParser extends BlockParser {
  // Typed as the base so every call hands the context on, whatever the core parser reads of it.
  private readonly list: BlockParser = new ListParser();

  constructor() {
    super(LIST, true);
  }

  override setOptions(partial: ParserOptions): void {
    super.setOptions(partial);
    this.list.setOptions(partial);
  }

  override clearOptions(): void {
    super.clearOptions();
    this.list.clearOptions();
  }

  override openingChars(): string | undefined {
    return this.list.openingChars();
  }

  override canOpenAt(lines: readonly string[], index: number, ctx: BlockParseContext): boolean {
    return this.list.canOpenAt(lines, index, ctx);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const firstTask = readTaskLine(lines[index], undefined);
    if (!firstTask) return this.list.parse(lines, index, ctx);
    const base = this.list.parse(lines, index, ctx);
    if (!base?.node) return base;
    const bulletChar = listItemInfo(lines[index], { allowIndented: true })?.bulletChar;
    const stripped = new Map<string, string>();
    const copy = linesWithReplacements(lines, stripped);
    const states = new Map<number, string>();
    // Only lines where an item begins lose their marker (one inside code keeps it), and never
    // when the rest would read as a rule, which would end the list there.
    for (const j of new Set(
      collectItemStarts(base.node, lines, index, definitionSkipper(lines, ctx)).values(),
    )) {
      const task = j < base.nextIndex ? readTaskLine(lines[j], bulletChar) : null;
      if (!task || isThematicBreak(task.stripped)) continue;
      stripped.set(String(j), task.stripped);
      states.set(j, task.state);
    }
    if (!states.has(index)) return base;
    const reparsed = this.list.parse(copy, index, ctx);
    if (!reparsed?.node) return reparsed;
    // A list left without items would lose the text of its lines: keep the first parse.
    if ((reparsed.node.children ?? []).length === 0) return base;
    attachStates(
      reparsed.node,
      collectItemStarts(reparsed.node, copy, index, definitionSkipper(copy, ctx)),
      states,
    );
    (reparsed.node.props ??= {}).isTaskList = true;
    // Without its markers a list can end elsewhere ("- [ ] " becomes an empty item, "-" a setext
    // underline). Ending at the first parse's line would leave a node shorter than the lines it
    // consumed, so the lines in between would vanish and every later block would map to the
    // wrong source lines: the list takes the lines of the parse that built it.
    return { node: reparsed.node, nextIndex: reparsed.nextIndex };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    if (node.props?.isTaskList !== true) return this.list.render(node, ctx);
    return renderTaskList(node, ctx, this.sourceLineAttrs(node));
  }
}
