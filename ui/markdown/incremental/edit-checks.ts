import type { AstNode } from '../ast';
import type { SlicePosition } from '../block-engine';
import { ownDefinitions } from '../block/list';
import type { ParseSet } from '../parse-set';
import type { ParserStore } from '../parser-store';
import { BlockParser, type PartedRendering, type StoreReader } from '../parser';
import { headingNodeTypes } from '../slugs';
import { REF_PREFIX } from '../inline/link-reference';
import type { HashRange, IncrementalResult, ParsedSlice } from './incremental-parser';
import type { LineChange, LineView } from './line-change';
import {
  dirtyRange,
  findNeighbours,
  sliceBounds,
  touchingSpan,
  widenRange,
  type Neighbours,
} from './line-arithmetic';
import { TopMarks } from './top-marks';
import { TopIndex, type TopEntry } from './top-blocks';

/** What the checks of an edit ask of the transformer: its parsers and fresh parse sets. */
export interface SliceParsers {
  registry: {
    getBlockParsers(): readonly BlockParser[];
    getBlockParser(type: string): BlockParser | undefined;
  };
  createParseSet(position?: SlicePosition): ParseSet;
}

/** What deciding an edit asks of the transformer: the checks' needs and the slice's parse. */
export interface EditParsers extends SliceParsers {
  parseIncremental(
    root: AstNode,
    input: string | readonly string[],
    range: HashRange,
    parsed?: ParsedSlice,
  ): IncrementalResult;
}

/** An edit of a parsed document: the tree, the lines before and after, the changed ranges. */
export interface Edit {
  root: AstNode;
  oldLines: LineView;
  newLines: readonly string[];
  changes: readonly LineChange[] | null | undefined;
}

/** Why an edit is not parsed again as a slice, for the reasons that have a fixed text. */
export const EDIT_REFUSED = {
  noChanges: 'no-changes',
  fullReplace: 'full-replace',
  globalEffect: 'global-effect',
  noDirtyRange: 'no-dirty-range',
  frontMatter: 'front-matter',
  sliceOverrun: 'slice-overrun',
  openerAbove: 'opener-above',
  parseFailed: 'parse-incremental-failed',
  domSyncFailed: 'dom-sync-failed',
} as const;

/** An edit parsed again as a slice: the tree's children from `at` on, `removed`, are now `fresh`. */
export interface SliceEdit {
  kind: 'slice';
  /** The new lines of the slice, end exclusive. */
  from: number;
  to: number;
  neighbours: Neighbours;
  range: HashRange;
  at: number;
  removed: AstNode[];
  fresh: AstNode[];
  /** Child indexes of blocks outside the slice whose headings took another slug. */
  slugChangedAt: readonly number[];
  /** Link reference labels whose link now goes elsewhere, or nowhere. */
  relinked: ReadonlySet<string>;
  /** Store keys of definitions parsed again from the same lines. */
  sameNotes: ReadonlySet<string>;
  /** The block that renders in parts, and its parts before the edit. */
  section: PartedRendering | null;
  itemsBefore: unknown;
  context: SliceContext;
}

/**
 * What an edit takes: a full render (with the reason, and whether it is worth a debug line),
 * nothing (the lines are the same again), or the slice parsed into the tree.
 */
export type EditDecision = { kind: 'full'; reason: string; log: boolean } | { kind: 'unchanged' } | SliceEdit;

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
  private index: TopIndex | null = null;
  // The top-level blocks that refer to link reference labels, found when a link changes, and
  // the labels each block refers to.
  private references: TopMarks | null = null;
  private readonly referenceLabels = new WeakMap<AstNode, Set<string>>();

  /** Forgets what was found about the last tree. */
  reset(): void {
    this.index = null;
    this.decliners = null;
    this.definitions = null;
    this.references = null;
  }

  /** Whether a block's HTML depends on one of the link reference labels. */
  refersTo(node: AstNode, labels: ReadonlySet<string>): boolean {
    const refs = referenceLabels(node, this.referenceLabels);
    return refs.has(ANY_LABEL) || [...labels].some((l) => refs.has(l));
  }

  /**
   * After the children from `at` on, `removed` of them, became `fresh`: the child indexes of the
   * blocks outside `at` to `regionEnd` (exclusive) that refer to a relinked label.
   */
  referrersOutside(
    root: AstNode,
    at: number,
    removed: number,
    fresh: readonly AstNode[],
    regionEnd: number,
    relinked: ReadonlySet<string>,
  ): number[] {
    this.references?.splice(at, removed, fresh);
    if (relinked.size === 0) return [];
    const children = root.children ?? [];
    if (!this.references || !this.references.matches(children)) {
      this.references = new TopMarks(
        children,
        (node) => referenceLabels(node, this.referenceLabels).size > 0,
      );
    }
    const marks = this.references;
    const found: number[] = [];
    marks.nodes.forEach((node, k) => {
      const i = marks.indexes[k];
      if ((i < at || i >= regionEnd) && this.refersTo(node, relinked)) found.push(i);
    });
    return found;
  }

  /** The tree's top-level blocks with their lines, kept across the edits this decides. */
  indexFor(root: AstNode): TopIndex {
    return (this.index ??= new TopIndex(root));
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
      const defs = this.definitionsOf(
        parsers,
        node,
        (n) => oldLines.at(n) ?? '',
        entries.startLine(i),
        store,
      );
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
    at: number,
    removed: number,
    fresh: AstNode[],
    context: SliceContext,
  ): void {
    this.definitions?.splice(at, removed, fresh);
    const decliners = this.decliners;
    const index = this.index;
    if (!decliners || !index) return;
    let openers: readonly BlockParser[] | null = null;
    decliners.splice(at, removed, fresh, (node, i) => {
      if (node.type !== PARAGRAPH) return false;
      openers ??= strongOpeners(parsers);
      return this.declines(node, index.startLine(i) - context.start, context.lines, openers, context.set);
    });
  }

  /**
   * Whether an edit can be parsed again as a slice between two unchanged top-level blocks, and
   * when it can, the parse: what replaced which children, and what outside the slice shows
   * something else now. Refused edits leave the tree as it was, except after the parse itself
   * (then only a full render is right).
   */
  decide(parsers: EditParsers, edit: Edit): EditDecision {
    const refuse = (reason: string, log = true): EditDecision => ({ kind: 'full', reason, log });
    const { root, oldLines, newLines, changes } = edit;
    if (!changes || changes.length === 0) return refuse(EDIT_REFUSED.noChanges, false);
    if (changes.some((c) => c.isFullDocument)) return refuse(EDIT_REFUSED.fullReplace, false);

    const entries = this.indexFor(root);
    const dirty = dirtyRange(changes);
    const widened = dirty ? widenRange(entries, dirty) : null;
    const span = widened ? touchingSpan(entries, widened) : null;
    // Only footnote definitions whose note is the one of its label may be re-parsed in place.
    // The store keys the definitions among them define.
    const oldDefs: string[] = [];
    // Each definition's source lines, to tell a note parsed again but unchanged.
    const oldSources = new Map<string, string>();
    if (span) {
      for (let i = span[0]; i <= span[1]; i++) {
        const e = entries.entry(i);
        if (e.node.props?.globalEffect !== true) continue;
        const defs = this.definitionsOf(
          parsers,
          e.node,
          (k) => oldLines.at(k) ?? '',
          e.startLine,
          storeOf(root),
        );
        if (defs === null) return refuse(EDIT_REFUSED.globalEffect);
        for (const d of defs) {
          oldDefs.push(d.key);
          oldSources.set(d.key, linesOf(oldLines, d.from, d.to));
        }
      }
    }
    if (sameLinesWithin(changes, oldLines, newLines)) return { kind: 'unchanged' };
    if (!dirty || !widened) return refuse(EDIT_REFUSED.noDirtyRange, false);
    const neighbours = findNeighbours(entries, widened);
    const range: HashRange = {
      prevHash: neighbours.prev?.hash ?? '',
      nextHash: neighbours.next?.hash ?? '',
      prevIndex: neighbours.prev?.childIndex,
      nextIndex: neighbours.next?.childIndex,
    };
    if (!range.prevHash && !range.nextHash) return refuse(EDIT_REFUSED.fullReplace, false);
    const { from, to } = sliceBounds(changes, neighbours, newLines.length);
    const slice = newLines.slice(from, to);
    if (this.mayTouchAnchored(parsers, newLines, oldLines, slice, neighbours))
      return refuse(EDIT_REFUSED.frontMatter);
    if (range.prevHash && from > 0) range.previousLine = newLines[from - 1];
    let inContext: SliceContext | null;
    try {
      inContext = parseInContext(parsers, newLines, from, to, neighbours, range);
    } catch (error) {
      return refuse(failure(error));
    }
    if (!inContext) return refuse(EDIT_REFUSED.sliceOverrun);
    if (
      neighbours.prev &&
      this.openerAboveCloses(parsers, root, newLines, oldLines, entries, neighbours.prev)
    ) {
      return refuse(EDIT_REFUSED.openerAbove);
    }

    const section = sectionParts(parsers);
    const startStore = storeOf(root) as ParserStore | undefined;
    const itemsBefore = startStore && section?.parts(startStore);
    if (startStore) section?.beginReparse(startStore);
    // A definition that goes away takes its label with it, unless another definition of the
    // label could take over; a label typed anew must not be defined elsewhere already, and a
    // link reference definition is re-parsed only when it is its label's only one.
    const sliceKeys = this.definitionKeysIn(parsers, slice);
    const rootStore = storeOf(root) as ParserStore | undefined;
    if (!rootStore) return refuse(EDIT_REFUSED.globalEffect);
    for (const key of sliceKeys) {
      if (!oldDefs.includes(key) && rootStore.has(key)) return refuse(EDIT_REFUSED.globalEffect);
    }
    const vanishing = oldDefs.filter((key) => !sliceKeys.has(key));
    const guarded = [...new Set([...vanishing, ...[...oldDefs, ...sliceKeys].filter(isLinkKey)])];
    if (guarded.length > 0 && this.definedElsewhere(parsers, root, guarded, entries, span, oldLines)) {
      return refuse(EDIT_REFUSED.globalEffect);
    }
    const linkValues = new Map<string, unknown>();
    for (const key of [...oldDefs, ...sliceKeys]) if (isLinkKey(key)) linkValues.set(key, rootStore.get(key));
    // Before the parse: its numbering of notes must no longer find them.
    for (const key of vanishing) rootStore.delete(key);
    let parsed: IncrementalResult;
    try {
      parsed = parsers.parseIncremental(root, slice.length === 0 ? '' : slice, range, inContext);
    } catch (error) {
      return refuse(failure(error));
    }
    // The definitions the slice holds now, each label once; a label that only looked defined
    // in the slice must have been let go before the parse.
    const newDefs: string[] = [];
    const sameNotes = new Set<string>();
    if (parsed.type !== 'delete') {
      let line = from;
      for (const n of parsed.nodes) {
        if (n.props?.globalEffect === true) {
          const defs = this.definitionsOf(parsers, n, (k) => newLines[k] ?? '', line, rootStore);
          if (defs === null) return refuse(EDIT_REFUSED.globalEffect);
          for (const d of defs) {
            newDefs.push(d.key);
            if (oldSources.get(d.key) === linesOf(newLines, d.from, d.to)) sameNotes.add(d.key);
          }
        }
        line += n.length > 0 ? n.length : 0;
      }
    }
    if (new Set(newDefs).size !== newDefs.length) return refuse(EDIT_REFUSED.globalEffect);
    if (oldDefs.some((key) => !newDefs.includes(key) && !vanishing.includes(key))) {
      return refuse(EDIT_REFUSED.globalEffect);
    }
    // Labels whose link now goes elsewhere, or nowhere.
    const relinked = new Set<string>();
    for (const [key, before] of linkValues) {
      if (!sameReference(before, rootStore.get(key))) relinked.add(key.slice(REF_PREFIX.length));
    }
    const at = parsed.at;
    const removed = parsed.removed;
    if (at === undefined || !removed) return refuse(EDIT_REFUSED.domSyncFailed);
    const fresh = parsed.type === 'delete' ? [] : parsed.nodes;

    entries.splice(at, removed.length, fresh);
    return {
      kind: 'slice',
      from,
      to,
      neighbours,
      range,
      at,
      removed,
      fresh,
      slugChangedAt: parsed.slugChangedAt ?? [],
      relinked,
      sameNotes,
      section,
      itemsBefore,
      context: inContext,
    };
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
 * The slice goes into the tree between its neighbours, and they can change it: an unclosed fence,
 * container or HTML block would run on into the next block (and a setext underline or lazy line
 * there would join it), an opener that found no closer inside the slice, such as "$$", may find
 * one further down, and a list or quote before it may take its lines in. So the slice is parsed
 * between the two neighbours' lines, once: both must come out as they were, and no top-level
 * paragraph line may be an opener that declined for want of its closer. The neighbours are parsed
 * for their shape alone: what they define stays theirs (a later definition of a note's label
 * would take the note over), and their inline content is not parsed.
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
  const blocks = blockParser.parseBetween(lines, prevLen, prevLen + (to - from));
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
export function headingPairs(
  before: readonly AstNode[],
  after: readonly AstNode[],
): [AstNode, AstNode][] | null {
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

// The reason a parse that threw gives.
function failure(error: unknown): string {
  return error instanceof Error && error.message ? error.message : EDIT_REFUSED.parseFailed;
}

function isLinkKey(key: string): boolean {
  return key.startsWith(REF_PREFIX);
}

function sameReference(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  const x = a as { href?: unknown; title?: unknown } | undefined;
  const y = b as { href?: unknown; title?: unknown } | undefined;
  return !!x && !!y && x.href === y.href && x.title === y.title;
}

function linesOf(lines: LineView, from: number, to: number): string {
  const out: string[] = [];
  for (let i = from; i < to; i++) out.push(lines.at(i) ?? '');
  return out.join('\n');
}

/** A reference's label in a block that may refer to any label. */
const ANY_LABEL = '\u0000any';

// The link reference labels a block's HTML depends on: image and shortcut references name one,
// a reference window may also end in a shortcut reference of any label.
function referenceLabels(top: AstNode, cache: WeakMap<AstNode, Set<string>>): Set<string> {
  let labels = cache.get(top);
  if (labels) return labels;
  labels = new Set<string>();
  const walk = (n: AstNode) => {
    const props = n.props;
    if (props) {
      if (n.type === 'image' && typeof props.refKey === 'string') labels!.add(props.refKey);
      if (n.type === 'link_reference_value' && typeof props.label === 'string')
        labels!.add(props.label.slice(REF_PREFIX.length));
      if (n.type === 'link' && typeof props.refWindow === 'string') labels!.add(ANY_LABEL);
    }
    for (const child of n.children ?? []) walk(child);
  };
  walk(top);
  cache.set(top, labels);
  return labels;
}
