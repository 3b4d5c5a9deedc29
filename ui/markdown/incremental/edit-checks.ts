import type { AstNode } from '../ast';
import type { SlicePosition } from '../block-engine';
import { ownDefinitions } from '../block/list';
import type { ParseSet } from '../parse-set';
import { BlockParser, type PartedRendering, type StoreReader } from '../parser';
import { headingNodeTypes } from '../slugs';
import type { LineChange, LineView } from './line-change';
import type { Neighbours } from './line-arithmetic';
import { TopMarks } from './top-marks';
import type { TopEntry, TopIndex } from './top-blocks';

/** What the checks of an edit ask of the transformer: its parsers and fresh parse sets. */
export interface SliceParsers {
  registry: {
    getBlockParsers(): readonly BlockParser[];
    getBlockParser(type: string): BlockParser | undefined;
  };
  createParseSet(position?: SlicePosition): ParseSet;
}

/** A definition a top-level block makes: its store key and its document lines, end exclusive. */
export interface Definition {
  key: string;
  from: number;
  to: number;
}

/** The slice parsed between its neighbours: its blocks, and the lines and parse set it took. */
export interface SliceContext {
  blocks: AstNode[];
  lines: readonly string[];
  /** The document line of the first of `lines`. */
  start: number;
  set: ParseSet;
}

const PARAGRAPH = 'paragraph';

/** The block parsers that can end a paragraph. */
function strongOpeners(parsers: SliceParsers): BlockParser[] {
  return parsers.registry.getBlockParsers().filter((p) => p.strongBreak && p.type !== PARAGRAPH);
}

/**
 * What the engine keeps about one mounted tree to decide whether an edit can be parsed again as
 * a slice: which paragraphs an opener declined, and which blocks define something. Made again
 * from the next full render by `reset`.
 */
export class EditChecks {
  // Per top-level paragraph, the openers that declined its first line; kept while the node is
  // mounted, so a keystroke parses only those again.
  private readonly declinedOpeners = new WeakMap<AstNode, readonly BlockParser[]>();
  // The top-level paragraphs with such openers, found once per full render.
  private decliners: TopMarks | null = null;
  // The top-level blocks that define something, found when a label goes away.
  private definitions: TopMarks | null = null;

  /** Forgets what was found about the last tree. */
  reset(): void {
    this.decliners = null;
    this.definitions = null;
  }

  /**
   * Builds, `step` blocks at a time, the record of paragraphs whose first line an opener declined,
   * as the first edit would build it. `still` tells whether the tree is still the one shown.
   */
  *prepare(
    parsers: SliceParsers,
    root: AstNode,
    lines: readonly string[],
    entries: TopIndex,
    step: number,
    still: () => boolean,
  ): Generator<void, boolean, void> {
    const children = root.children ?? [];
    if (this.decliners && this.decliners.matches(children)) return true;
    const declines = this.declinerTest(parsers, lines, entries);
    for (let i = 0; i < children.length; i++) {
      declines(children[i], i);
      if ((i + 1) % step === 0) {
        yield;
        if (!still()) return false;
      }
    }
    // Each paragraph's answer is remembered now: the record costs a walk over the children.
    this.decliners = new TopMarks(children, declines);
    return true;
  }

  /**
   * The definitions a top-level block makes, each with its store key and lines: the block itself
   * when it is one, or those a list read between its items; null when any is not a definition
   * an edit can follow (see `BlockParser.definedKey`) or the block holds definitions deeper down.
   */
  definitionsOf(
    parsers: SliceParsers,
    node: AstNode,
    lineAt: (index: number) => string,
    start: number,
    store: StoreReader | undefined,
  ): Definition[] | null {
    const read = ownDefinitions(node);
    if (read === undefined) {
      const parser = parsers.registry.getBlockParser(node.type);
      const key = parser ? parser.definedKey(node, lineAt, start, store ?? NO_STORE) : null;
      return key === null ? null : [{ key, from: start, to: start + Math.max(node.length, 0) }];
    }
    if (read === null) return null;
    const defs: Definition[] = [];
    for (const d of read) {
      const found = this.definitionsOf(parsers, d.node, lineAt, start + d.offset, store);
      if (found === null) return null;
      defs.push(...found);
    }
    return defs;
  }

  /** The store keys the definition lines of a slice may define. */
  definitionKeysIn(parsers: SliceParsers, slice: readonly string[]): Set<string> {
    const keys = new Set<string>();
    const defining = parsers.registry
      .getBlockParsers()
      .filter((p) => p.keyDefinedAt !== BlockParser.prototype.keyDefinedAt);
    slice.forEach((_line, i) => {
      for (const p of defining) {
        const key = p.keyDefinedAt(slice, i);
        if (key !== null) {
          keys.add(key);
          return;
        }
      }
    });
    return keys;
  }

  /**
   * Whether a definition outside the span could define one of the store keys: another top-level
   * definition of it, or any block that holds definitions of its own.
   */
  definedElsewhere(
    parsers: SliceParsers,
    root: AstNode,
    keys: readonly string[],
    entries: TopIndex,
    span: [number, number] | null,
    oldLines: LineView,
  ): boolean {
    const children = root.children ?? [];
    if (!this.definitions || !this.definitions.matches(children)) {
      const anchored = anchoredTypes(parsers);
      this.definitions = new TopMarks(
        children,
        (node) => node.props?.globalEffect === true && !anchored.has(node.type),
      );
    }
    const store = storeOf(root);
    const wanted = new Set(keys);
    const marks = this.definitions;
    return marks.nodes.some((node, k) => {
      const i = marks.indexes[k];
      if (span && i >= span[0] && i <= span[1]) return false;
      const defs = this.definitionsOf(parsers, node, (n) => oldLines.at(n) ?? '', entries.startLine(i), store);
      if (defs !== null) return defs.some((d) => wanted.has(d.key));
      const parser = parsers.registry.getBlockParser(node.type);
      return parser ? parser.mayDefine(oldLines.at(entries.startLine(i)) ?? '', wanted) : true;
    });
  }

  /**
   * Whether the slice may open, close or move a construct anchored at the document's start:
   * with its opening line on the first line, such a line typed, removed or changed can.
   */
  mayTouchAnchored(
    parsers: SliceParsers,
    newLines: readonly string[],
    oldLines: LineView,
    slice: readonly string[],
    neighbours: Neighbours,
  ): boolean {
    const anchored = parsers.registry.getBlockParsers().filter((p) => p.anchoredAtDocumentStart());
    return anchored.some((p) => {
      const isAnchor = (line: string) => p.isAnchorLine(line);
      if (!isAnchor(newLines[0] ?? '') && !isAnchor(oldLines.at(0) ?? '')) return false;
      if (slice.some(isAnchor)) return true;
      const oldFrom = neighbours.prev ? neighbours.prev.endLine : 0;
      const oldTo = neighbours.next ? neighbours.next.startLine : oldLines.length;
      for (let i = oldFrom; i < oldTo; i++) if (isAnchor(oldLines.at(i) ?? '')) return true;
      return false;
    });
  }

  /**
   * An opener above the slice that found no closer fell into a paragraph; a closer typed in the
   * slice (a "$$" below a "$$ a") makes it a block over every line in between. Those lines all
   * lie outside the slice, so only a parse of the opener over the new lines can tell.
   */
  openerAboveCloses(
    parsers: SliceParsers,
    root: AstNode,
    newLines: readonly string[],
    oldLines: LineView,
    entries: TopIndex,
    prev: TopEntry,
  ): boolean {
    let newSet: ParseSet | null = null;
    // Parsers remember answers per line list, and the caller's list is edited in place by the
    // next keystroke: they are handed copies, made only when an opener is parsed again.
    let lines: string[] | null = null;
    if (!this.decliners || !this.decliners.matches(root.children ?? [])) {
      // Once per full render: the parsers read a list of the lines as they were.
      const old = Array.from({ length: oldLines.length }, (_, i) => oldLines.at(i) ?? '');
      this.decliners = new TopMarks(root.children ?? [], this.declinerTest(parsers, old, entries));
    }
    let closes = false;
    this.decliners.forEachBefore(prev.childIndex + 1, (node, i) => {
      if (closes) return;
      for (const p of this.declinedOpeners.get(node) ?? []) {
        lines ??= newLines.slice();
        newSet ??= parsers.createParseSet();
        // Lines above the slice keep their index in the new text.
        if (p.parse(lines, entries.startLine(i), newSet.blockParser.ctx) !== null) closes = true;
      }
    });
    return closes;
  }

  /**
   * The paragraphs of an accepted update join the record of decliners, read in the lines the
   * slice was parsed in with its neighbours: they run to the document's end when there is no
   * next neighbour, and with one, an opener that declined there refused the update already.
   * The whole document's lines are not handed to the parsers for it: each new list of them
   * costs parsers that remember answers per list a table over every line.
   */
  noteAccepted(
    parsers: SliceParsers,
    index: TopIndex | null,
    at: number,
    removed: number,
    fresh: AstNode[],
    context: SliceContext,
  ): void {
    this.definitions?.splice(at, removed, fresh);
    const decliners = this.decliners;
    if (!decliners || !index) return;
    let openers: readonly BlockParser[] | null = null;
    decliners.splice(at, removed, fresh, (node, i) => {
      if (node.type !== PARAGRAPH) return false;
      openers ??= strongOpeners(parsers);
      return this.declines(node, index.startLine(i) - context.start, context.lines, openers, context.set);
    });
  }

  // Whether the top-level block at a child index is a paragraph whose first line an opener
  // declined, in the lines as they were at the last full render.
  private declinerTest(
    parsers: SliceParsers,
    lines: readonly string[],
    entries: TopIndex,
  ): (node: AstNode, index: number) => boolean {
    const set = parsers.createParseSet();
    const openers = strongOpeners(parsers);
    return (node, i) => this.declines(node, entries.startLine(i), lines, openers, set);
  }

  // Whether a top-level paragraph's first line is an opener that declined, remembering which.
  private declines(
    node: AstNode,
    line: number,
    lines: readonly string[],
    openers: readonly BlockParser[],
    set: ParseSet,
  ): boolean {
    if (node.type !== PARAGRAPH) return false;
    let declined = this.declinedOpeners.get(node);
    if (!declined) {
      const ctx = set.blockParser.ctx;
      // Only a paragraph's first line can hold one: a line where any opener can open ends the
      // paragraph before it, whether the opener then takes the line or not.
      declined = openers.filter((p) => p.canOpenAt(lines, line, ctx) && p.parse(lines, line, ctx) === null);
      this.declinedOpeners.set(node, declined);
    }
    return declined.length > 0;
  }
}

// The types of the constructs anchored at the document's start: they define nothing an edit
// elsewhere could take over.
function anchoredTypes(parsers: SliceParsers): Set<string> {
  return new Set(
    parsers.registry
      .getBlockParsers()
      .filter((p) => p.anchoredAtDocumentStart())
      .map((p) => p.type),
  );
}

const NO_STORE: StoreReader = { get: () => undefined, has: () => false };

function storeOf(root: AstNode): StoreReader | undefined {
  const store = root.props?.store as StoreReader | undefined;
  return store && typeof store.get === 'function' ? store : undefined;
}

/**
 * The slice is parsed on its own, but its neighbours in the real document can change it: an
 * unclosed fence, container or HTML block would run on into the next block (and a setext
 * underline or lazy line there would join it), an opener that found no closer inside the slice,
 * such as "$$", may find one further down, and a list or quote before it may take its lines in.
 * So the slice is parsed again between the two neighbours' lines: both must come out as they
 * were, no top-level paragraph line may be an opener that declined for want of its closer, and the
 * slice parsed alone must give the same blocks (see `sameShape`).
 * Gives the slice's blocks as parsed between the neighbours, or null when the slice does not
 * stand alone.
 */
export function parseInContext(
  parsers: SliceParsers,
  newLines: readonly string[],
  from: number,
  to: number,
  neighbours: Neighbours,
  range: { prevHash: string; nextHash: string },
): SliceContext | null {
  const prev = range.prevHash ? neighbours.prev : null;
  const next = range.nextHash ? neighbours.next : null;
  const prevLen = prev ? prev.endLine - prev.startLine : 0;
  const nextLen = next ? next.endLine - next.startLine : 0;
  const start = from - prevLen;
  const lines = newLines.slice(start, to + nextLen);
  const position = { startsDocument: start === 0, previousLine: start > 0 ? newLines[start - 1] : undefined };
  const set = parsers.createParseSet(position);
  const { blockParser } = set;
  // Only the kinds and lengths are compared: the inline content is not parsed.
  const blocks = blockParser.parseStructure(lines);
  const first = prev ? blocks.shift() : undefined;
  const last = next ? blocks.pop() : undefined;
  if (prev && (!first || first.type !== prev.node.type || first.length !== prevLen)) return null;
  if (next && (!last || last.type !== next.node.type || last.length !== nextLen)) return null;
  const openers = strongOpeners(parsers);
  let line = prevLen;
  for (const block of blocks) {
    const len = block.length > 0 ? block.length : 0;
    if (next && block.type === PARAGRAPH) {
      for (let i = line; i < line + len; i++) {
        for (const p of openers) {
          if (p.canOpenAt(lines, i, blockParser.ctx) && p.parse(lines, i, blockParser.ctx) === null)
            return null;
        }
      }
    }
    line += len;
  }
  return line === prevLen + (to - from) ? { blocks, lines, start, set } : null;
}

/**
 * The top-level headings of two runs of blocks paired in order, when each pair has one kind and
 * level; null when they differ in either or in number.
 */
export function headingPairs(before: readonly AstNode[], after: readonly AstNode[]): [AstNode, AstNode][] | null {
  const a = before.filter((n) => headingNodeTypes.has(n.type));
  const b = after.filter((n) => headingNodeTypes.has(n.type));
  if (a.length !== b.length) return null;
  const pairs: [AstNode, AstNode][] = [];
  for (let i = 0; i < a.length; i++) {
    const [x, y] = [a[i], b[i]];
    if (x.type !== y.type || x.props?.level !== y.props?.level) return null;
    pairs.push([x, y]);
  }
  return pairs;
}

/** Whether two runs of blocks have the same kinds and lengths. */
export function sameShape(a: readonly AstNode[], b: readonly AstNode[]): boolean {
  return a.length === b.length && a.every((n, i) => n.type === b[i].type && n.length === b[i].length);
}

/**
 * Whether lines outside the changed ranges are the same lines: comparing the ranges tells an
 * edit undone within one burst.
 */
export function sameLinesWithin(changes: readonly LineChange[], a: LineView, b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  for (const c of changes) {
    if (c.toA - c.fromA !== c.toB - c.fromB) return false;
    for (let k = 0; k <= c.toA - c.fromA; k++) {
      const i = c.fromA - 1 + k;
      const j = c.fromB - 1 + k;
      if (i < a.length && a.at(i) !== b[j]) return false;
    }
  }
  return true;
}

/** How the registry's block that gathers parts renders them, when it has one. */
export function sectionParts(parsers: SliceParsers): PartedRendering | null {
  for (const p of parsers.registry.getBlockParsers()) {
    const parts = p.renderedInParts();
    if (parts) return parts;
  }
  return null;
}

/** The parser that renders a block part by part, when its type has one. */
export function partedRenderingOf(parsers: SliceParsers, node: AstNode | undefined): PartedRendering | null {
  return node ? (parsers.registry.getBlockParser(node.type)?.renderedInParts() ?? null) : null;
}
