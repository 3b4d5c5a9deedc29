import type { AstNode } from '../markdown/ast';
import type { SlicePosition } from '../markdown/block-engine';
import type { ParseSet } from '../markdown/parse-set';
import type { BlockParser, RenderContext } from '../markdown/parser';
import { isFrontMatterFence } from '../dialect/front-matter/front-matter-yaml';
import { FRONT_MATTER_TYPE } from '../dialect/front-matter/front-matter';
import {
  FOOTNOTE_DEF_TYPE,
  FOOTNOTE_ITEMS_KEY,
  FOOTNOTE_RENUMBERED_KEY,
  footnoteKey,
} from '../dialect/footnotes/footnote-keys';
import { parseFootnoteDefLine } from '../dialect/footnotes/footnote-def-line';
import {
  footnotesListOf,
  footnotesSectionHtml,
  renderFootnoteItem,
} from '../dialect/footnotes/footnotes-section';
import { scanDefinitionLines } from '../markdown/block/link-reference-def';
import { ownDefinitions } from '../markdown/block/list';
import { REF_PREFIX } from '../markdown/inline/link-reference';
import type { ParserStore } from '../markdown/parser-store';
import { storeOf } from './engine-contract';
import {
  footnoteItemsChangedAt,
  footnoteRenumbered,
  type FootnoteItem,
} from '../dialect/footnotes/footnote-finalizer';
import type { Logger } from '../core/logger';
import {
  applyRegion,
  planRegion,
  refreshBlock,
  sameContent,
  type PlannedBlock,
  type PrefixCheck,
  type RegionResult,
} from './dom-sync';
import type { PreviewHashRange } from './engine-contract';
import {
  dirtyRange,
  findNeighbours,
  sliceBounds,
  touchingSpan,
  widenRange,
  type LineRange,
} from '../markdown/incremental/line-arithmetic';
import { headingNodeTypes, STORE_CONTENT_KEY } from '../markdown/slugs';
import { TopMarks } from '../markdown/incremental/top-marks';
import type { LineChange } from '../markdown/incremental/line-change';
import type { LineView } from './line-changes';
import { mountedBlockOf, parseSingleRootHtml, stripDataHash, type MountedBlock } from './mounted-block';
import { isHiddenNode, TopIndex, type TopEntry } from '../markdown/incremental/top-blocks';
import { WatchedChildren } from './watched-children';

/** Diagnostic areas of the preview's debug lines. */
export const LOG_INCREMENTAL = 'render:incremental';

/** Fail reasons of an incremental update that have a fixed text. */
export const FAIL = {
  noCache: 'no-cache',
  domCacheMismatch: 'dom-cache-mismatch',
  noChanges: 'no-changes',
  fullReplace: 'full-replace',
  globalEffect: 'global-effect',
  noDirtyRange: 'no-dirty-range',
  frontMatter: 'front-matter',
  sliceOverrun: 'slice-overrun',
  openerAbove: 'opener-above',
  parseFailed: 'parse-incremental-failed',
  slugChanged: 'slug-changed',
  footnoteRenumbered: 'footnote-renumbered',
  domSyncFailed: 'dom-sync-failed',
  domBlocksMismatch: 'dom-blocks-mismatch',
} as const;

/**
 * How many blocks or notes one step of `prepare` takes: a step of that size stays well inside
 * an idle slice, so a keystroke that arrives waits for one step at most.
 */
const PREPARE_STEP = 64;

/** What an incremental update attempt gave. */
export interface UpdateResult {
  ok: boolean;
  ast: AstNode | null;
  changedStartLines: number[];
  failReason?: string;
}

/** The transformer operations an incremental update uses. */
export interface SessionTransformer {
  parseIncremental(
    root: AstNode,
    input: string | readonly string[],
    range: PreviewHashRange & { previousLine?: string; prevIndex?: number; nextIndex?: number },
  ): {
    slugsChangedOutside?: boolean;
    slugChangedAt?: number[];
    at?: number;
    removed?: AstNode[];
    nodes: AstNode[];
    type: string;
  };
  renderBlock(node: AstNode, root: AstNode): string;
  /** Steps that build ahead what the first re-parse of a root would build. */
  prepareIncremental?(root: AstNode, step: number): Iterator<void, void, void> & Iterable<void>;
  createRenderContext(store: ParserStore): RenderContext;
  createParseSet(position?: SlicePosition): ParseSet;
  registry: { getBlockParsers(): readonly BlockParser[] };
}

/** What one preview mount shows, and the decision whether an edit can be applied block by block. */
export class RenderSession {
  lines: string[] = [];
  ast: AstNode | null = null;
  blocks: MountedBlock[] = [];
  /** The mount's element children, one per block, as the last render left them. */
  elements: Element[] = [];
  /** Whether the last successful update changed a heading's text or slug (the outline). */
  headingsChanged = false;
  /**
   * When the outline did not change otherwise: the top-level headings the update parsed again,
   * each with the one it replaced (same kind and level); only their texts and slugs can differ.
   */
  replacedHeadings: [AstNode, AstNode][] = [];
  /** The blocks outside its slice that the last successful update rendered with another result. */
  outsideRefreshed: AstNode[] = [];
  /** The elements the last successful update put into the mount (to hydrate) and took out. */
  addedElements: Element[] = [];
  removedElements: Element[] = [];
  private index: TopIndex | null = null;
  private watched: WatchedChildren | null = null;
  // Per top-level paragraph, the openers that declined its first line; kept while the node is
  // mounted, so a keystroke parses only those again.
  private readonly declinedOpeners = new WeakMap<AstNode, readonly BlockParser[]>();
  // The top-level paragraphs with such openers, found once per full render.
  private decliners: TopMarks | null = null;
  // The top-level headings, for the outline.
  private headingTops: TopMarks | null = null;
  // The top-level blocks that define something, found when a label goes away.
  private definitions: TopMarks | null = null;
  // The top-level blocks that refer to link reference labels, found when a link changes, and
  // the labels each block refers to.
  private references: TopMarks | null = null;
  private readonly referenceLabels = new WeakMap<AstNode, Set<string>>();
  // The footnotes section as mounted: its element and, per item, the note it shows and its HTML.
  private notesShown: {
    element: Element;
    items: readonly FootnoteItem[];
    html: string[];
    /** The same without data-hash attributes, as a mounted block's HTML is compared. */
    stripped: string[];
    /** Its list and item elements, once an item was updated in place. */
    list: NotesList | null;
  } | null = null;

  // Counting a long mount's children costs a walk over all of them; an observer tells whether
  // anyone but this session changed them since its last update, and only then are they counted.
  private foreignChanges(mount: Element): boolean {
    if (this.elements.length !== this.blocks.length) return true;
    if (this.watched?.parent !== mount) {
      this.watched?.disconnect();
      this.watched = new WatchedChildren(mount);
      return true;
    }
    return !this.watched.intact();
  }

  /** Forgets the mounted state; the next render is a full one. */
  reset(): void {
    this.watched?.disconnect();
    this.watched = null;
    this.lines = [];
    this.ast = null;
    this.blocks = [];
    this.elements = [];
    this.forgetDerived();
  }

  /** Takes over the state of a full render. */
  adoptFullParse(lines: string[], ast: AstNode, blocks: MountedBlock[], elements: Element[] = []): void {
    this.lines = lines;
    this.ast = ast;
    this.blocks = blocks;
    this.elements = elements;
    this.forgetDerived();
  }

  // What the session keeps about a tree and its mount, made again from the next one.
  private forgetDerived(): void {
    this.index = null;
    this.decliners = null;
    this.headingTops = null;
    this.definitions = null;
    this.references = null;
    this.dropNotesShown();
  }

  private dropNotesShown(): void {
    this.notesShown?.list?.watch.disconnect();
    this.notesShown = null;
  }

  /**
   * Builds, a few blocks per step, what the first edit after a full render would otherwise build
   * on the keystroke: the block index, the record of paragraphs whose first line an opener
   * declined, the footnotes section as mounted and what the transformer keeps for re-parses.
   * Each record is the one the edit would make; a render makes the rest of the steps moot.
   */
  *prepare(transformer: SessionTransformer, step = PREPARE_STEP): Generator<void, void, void> {
    const root = this.ast;
    const blocks = this.blocks;
    if (!root || blocks.length === 0) return;
    const still = () => this.ast === root && this.blocks === blocks;
    const children = root.children ?? [];
    const entries = (this.index ??= new TopIndex(root));
    if (!this.decliners || !this.decliners.matches(children)) {
      // A copy: the session's list is edited in place by the next keystroke.
      const declines = this.declinerTest(transformer, this.lines.slice(), entries);
      for (let i = 0; i < children.length; i++) {
        declines(children[i], i);
        if ((i + 1) % step === 0) {
          yield;
          if (!still()) return;
        }
      }
      // Each paragraph's answer is remembered now: the record costs a walk over the children.
      this.decliners = new TopMarks(children, declines);
    }
    yield* this.prepareNotes(transformer, step, still);
    if (!still()) return;
    const more = transformer.prepareIncremental?.(root, step);
    if (more) yield* more;
  }

  // The footnotes section's items as the first change of a note would render and compare them.
  private *prepareNotes(
    transformer: SessionTransformer,
    step: number,
    still: () => boolean,
  ): Generator<void, void, void> {
    const k = this.blocks.length - 1;
    const block = this.blocks[k];
    const element = this.elements[k];
    const store = storeOf(this.ast) as ParserStore | undefined;
    const items = store?.get<FootnoteItem[]>(FOOTNOTE_ITEMS_KEY);
    if (this.notesShown || block.node.props?.synthesized !== true || !element) return;
    if (this.elements.length !== this.blocks.length || !Array.isArray(items) || items.length === 0) return;
    const ctx = transformer.createRenderContext(store!);
    const html: string[] = [];
    const stripped: string[] = [];
    for (let i = 0; i < items.length; i++) {
      html.push(renderFootnoteItem(ctx, items[i]));
      stripped.push(stripDataHash(html[i]));
      if ((i + 1) % step === 0) {
        yield;
        if (!still()) return;
      }
    }
    if (footnotesSectionHtml(stripped) === block.renderedHtml) {
      this.notesShown = { element, items, html, stripped, list: notesListOf(element, null) };
    }
  }

  /** The headings among the tree's top-level blocks, in document order. */
  topHeadings(): readonly AstNode[] {
    const children = this.ast?.children ?? [];
    if (!this.headingTops || !this.headingTops.matches(children)) {
      this.headingTops = new TopMarks(children, (node) => headingNodeTypes.has(node.type));
    }
    return this.headingTops.nodes;
  }

  /** The mounted preview as HTML: each element child's outer HTML on its own line. */
  composeHtml(mount: Element): string {
    const parts = Array.from(mount.children).map((el) => el.outerHTML);
    return parts.length === 0 ? '' : `${parts.join('\n')}\n`;
  }

  /** Applies an edit to the mount incrementally, or refuses with a reason and changes nothing. */
  tryUpdate(
    mount: Element,
    newLines: string[],
    transformer: SessionTransformer,
    logger: Logger,
    changes: readonly LineChange[] | null | undefined,
    oldLines: LineView = this.lines,
  ): UpdateResult {
    const fail = (reason: string, log = true, logged = reason): UpdateResult => {
      if (log) logger.logD(LOG_INCREMENTAL, 'abort', { reason: logged });
      return { ok: false, ast: this.ast, changedStartLines: [], failReason: reason };
    };
    const root = this.ast;
    this.headingsChanged = false;
    this.replacedHeadings = [];
    this.outsideRefreshed = [];
    this.addedElements = [];
    this.removedElements = [];
    if (this.blocks.length === 0 || !root) return fail(FAIL.noCache);
    const foreign = this.foreignChanges(mount);
    const domCount = foreign ? mount.childElementCount : this.elements.length;
    if (domCount !== this.blocks.length) {
      return fail(`${FAIL.domCacheMismatch}:dom=${domCount},cache=${this.blocks.length}`);
    }
    if (!changes || changes.length === 0) return fail(FAIL.noChanges, false);
    if (changes.some((c) => c.isFullDocument)) return fail(FAIL.fullReplace, false);

    const entries = (this.index ??= new TopIndex(root));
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
        const defs = this.definitionsOf(e.node, (k) => oldLines.at(k) ?? '', e.startLine);
        if (defs === null) return fail(FAIL.globalEffect);
        for (const d of defs) {
          oldDefs.push(d.key);
          oldSources.set(d.key, linesOf(oldLines, d.from, d.to));
        }
      }
    }
    if (sameLinesWithin(changes, oldLines, newLines)) return { ok: true, ast: root, changedStartLines: [] };
    if (!dirty || !widened) return fail(FAIL.noDirtyRange, false);
    const neighbours = findNeighbours(entries, widened);
    const range: PreviewHashRange & { previousLine?: string; prevIndex?: number; nextIndex?: number } = {
      prevHash: neighbours.prev?.hash ?? '',
      nextHash: neighbours.next?.hash ?? '',
      prevIndex: neighbours.prev?.childIndex,
      nextIndex: neighbours.next?.childIndex,
    };
    if (!range.prevHash && !range.nextHash) return fail(FAIL.fullReplace, false);
    const { from, to } = sliceBounds(changes, neighbours, newLines.length);
    const slice = newLines.slice(from, to);
    if (this.mayTouchFrontMatter(newLines, oldLines, slice, neighbours)) return fail(FAIL.frontMatter);
    if (range.prevHash && from > 0) range.previousLine = newLines[from - 1];
    const inContext = parseInContext(transformer, newLines, from, to, neighbours, range);
    if (!inContext) return fail(FAIL.sliceOverrun);
    if (
      neighbours.prev &&
      this.openerAboveCloses(transformer, newLines, oldLines, entries, neighbours.prev)
    ) {
      return fail(FAIL.openerAbove);
    }

    const itemsBefore = storeOf(root)?.get(FOOTNOTE_ITEMS_KEY);
    (storeOf(root) as ParserStore | undefined)?.delete(FOOTNOTE_RENUMBERED_KEY);
    // The mounted blocks between the neighbours, found by their old lines.
    const oldFrom = neighbours.prev && range.prevHash ? neighbours.prev.endLine : 0;
    const lo = firstBlockFrom(this.blocks, oldFrom);
    const hi =
      neighbours.next && range.nextHash
        ? firstBlockFrom(this.blocks, neighbours.next.startLine)
        : this.blocks.length;
    const oldElements =
      this.elements.length === this.blocks.length ? this.elements : Array.from(mount.children);
    // A definition that goes away takes its label with it, unless another definition of the
    // label could take over; a label typed anew must not be defined elsewhere already, and a
    // link reference definition is re-parsed only when it is its label's only one.
    const sliceKeys = definitionKeysIn(slice);
    const rootStore = storeOf(root) as ParserStore | undefined;
    if (!rootStore) return fail(FAIL.globalEffect);
    for (const key of sliceKeys) {
      if (!oldDefs.includes(key) && rootStore.has(key)) return fail(FAIL.globalEffect);
    }
    const vanishing = oldDefs.filter((key) => !sliceKeys.has(key));
    const guarded = [...new Set([...vanishing, ...[...oldDefs, ...sliceKeys].filter(isLinkKey)])];
    if (guarded.length > 0 && this.definedElsewhere(guarded, entries, span, oldLines)) {
      return fail(FAIL.globalEffect);
    }
    const linkValues = new Map<string, unknown>();
    for (const key of [...oldDefs, ...sliceKeys]) if (isLinkKey(key)) linkValues.set(key, rootStore.get(key));
    // Before the parse: its footnote numbering must no longer find the notes.
    for (const key of vanishing) rootStore.delete(key);
    let parsed: ReturnType<SessionTransformer['parseIncremental']>;
    try {
      parsed = transformer.parseIncremental(root, slice.length === 0 ? '' : slice, range);
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : FAIL.parseFailed;
      return fail(message);
    }
    // The definitions the slice holds now, each label once; a label that only looked defined
    // in the slice must have been let go before the parse.
    const newDefs: string[] = [];
    const sameNotes = new Set<string>();
    if (parsed.type !== 'delete') {
      let line = from;
      for (const n of parsed.nodes) {
        if (n.props?.globalEffect === true) {
          const defs = this.definitionsOf(n, (k) => newLines[k] ?? '', line);
          if (defs === null) return fail(FAIL.globalEffect);
          for (const d of defs) {
            newDefs.push(d.key);
            if (oldSources.get(d.key) === linesOf(newLines, d.from, d.to)) sameNotes.add(d.key);
          }
        }
        line += n.length > 0 ? n.length : 0;
      }
    }
    if (new Set(newDefs).size !== newDefs.length) return fail(FAIL.globalEffect);
    if (oldDefs.some((key) => !newDefs.includes(key) && !vanishing.includes(key))) {
      return fail(FAIL.globalEffect);
    }
    // Labels whose link now goes elsewhere, or nowhere.
    const relinked = new Set<string>();
    for (const [key, before] of linkValues) {
      if (!sameReference(before, rootStore.get(key))) relinked.add(key.slice(REF_PREFIX.length));
    }
    if (parsed.type !== 'delete' && !sameShape(parsed.nodes, inContext.blocks))
      return fail(FAIL.sliceOverrun);
    const at = parsed.at;
    const removed = parsed.removed;
    if (at === undefined || !removed) return fail(FAIL.domSyncFailed);
    const fresh = parsed.type === 'delete' ? [] : parsed.nodes;

    logger.logD(LOG_INCREMENTAL, 'dirty', {
      dirtyRange: { start: from, end: to },
      range: { prevHash: range.prevHash, nextHash: range.nextHash },
      changedLines: changes,
    });
    entries.splice(at, removed.length, fresh);
    const children = root.children ?? [];
    // The new blocks between the neighbours; without a next one, everything to the end.
    const regionEnd = range.nextHash ? at + fresh.length : children.length;
    const region: MountedBlock[] = [];
    for (let i = at; i < regionEnd; i++) {
      const e = entries.entry(i);
      if (!isHiddenNode(e.node)) region.push(mountedBlockOf(e));
    }
    const removedSet = new Set(removed);
    for (let i = lo; i < hi; i++) {
      if (!removedSet.has(this.blocks[i].node)) return fail(FAIL.domSyncFailed);
    }
    let plan: PlannedBlock[];
    const render = (node: AstNode) => transformer.renderBlock(node, root);
    try {
      plan = planRegion(
        mount,
        region,
        render,
        this.blocks.slice(lo, hi),
        oldElements.slice(lo, hi),
        this.unlessRelinked(sameContent({ oldLines, newLines }), relinked),
      );
    } catch (error) {
      return fail(error instanceof Error && error.message ? error.message : FAIL.domSyncFailed);
    }
    const lineDelta =
      to -
      from -
      (neighbours.next && range.nextHash ? neighbours.next.startLine - oldFrom : oldLines.length - oldFrom);
    const synced = applyRegion(mount, {
      blocks: this.blocks,
      elements: oldElements,
      lo,
      hi,
      plan,
      lineDelta,
    });
    if (!synced) return fail(FAIL.domSyncFailed);
    // Blocks outside the slice whose rendering the slice changed: other headings' slugs, the
    // footnotes section that the finalizer made again.
    for (const i of parsed.slugChangedAt ?? []) {
      const e = entries.entry(i);
      const k = blockOfNode(synced.blocks, e.node, e.startLine);
      if (k >= 0) refreshBlock(mount, synced, k, e.node, render);
    }
    // Blocks outside the slice that refer to a relinked label.
    this.references?.splice(at, removed.length, fresh);
    if (relinked.size > 0) {
      this.referrers(children).forEach((node, k) => {
        const i = this.references!.indexes[k];
        if (i >= at && i < regionEnd) return;
        const labels = referenceLabels(node, this.referenceLabels);
        if (!labels.has(ANY_LABEL) && ![...relinked].some((l) => labels.has(l))) return;
        const e = entries.entry(i);
        const b = blockOfNode(synced.blocks, e.node, e.startLine);
        if (b >= 0) refreshBlock(mount, synced, b, e.node, render);
      });
    }
    // Blocks outside the slice that show other footnote numbers now.
    const renumbered = footnoteRenumbered(rootStore);
    for (const [node, i] of renumbered) {
      if (i >= at && i < regionEnd) continue;
      const k = blockOfNode(synced.blocks, node, entries.startLine(i));
      if (k >= 0) refreshBlock(mount, synced, k, node, render);
    }
    const last = children[children.length - 1];
    const lastBlock = synced.blocks.length - 1;
    if (range.nextHash && synced.blocks[lastBlock]?.node.props?.synthesized === true) {
      if (last?.props?.synthesized !== true) return fail(FAIL.domSyncFailed);
      // The section shows the same notes under the same numbers: it keeps its element unrendered.
      // A note keeps its HTML while its content and number do, unless what it shows of
      // other labels (links, numbers, slugs) changed.
      const outsideChanged =
        relinked.size > 0 ||
        renumbered.length > 0 ||
        (parsed.slugChangedAt ?? []).some((i) => children[i]?.type === FOOTNOTE_DEF_TYPE);
      const itemsAfter = rootStore.get(FOOTNOTE_ITEMS_KEY);
      const changedAt = footnoteItemsChangedAt(rootStore, itemsBefore, itemsAfter);
      const notesChanged = outsideChanged || !sameItems(itemsBefore, itemsAfter, sameNotes, changedAt);
      const change = { before: itemsBefore, changedAt };
      if (notesChanged)
        this.refreshNotes(mount, synced, lastBlock, last, transformer, rootStore, !outsideChanged, change);
      else {
        synced.blocks[lastBlock] = { ...synced.blocks[lastBlock], node: last };
        // The section shows the new list as it showed the one before.
        const shown = this.notesShown;
        if (shown && shown.items === itemsBefore) shown.items = itemsAfter as FootnoteItem[];
      }
    } else if (range.nextHash && last?.props?.synthesized === true) {
      return fail(FAIL.domSyncFailed);
    }
    const elementCount = foreign ? mount.childElementCount : synced.elements.length;
    if (synced.blocks.length !== elementCount) {
      return fail(
        FAIL.domBlocksMismatch,
        true,
        `${FAIL.domBlocksMismatch}:dom=${elementCount},blocks=${synced.blocks.length}`,
      );
    }
    // The mutations so far are this update's own.
    this.watched?.settle();
    this.lines = newLines;
    this.blocks = synced.blocks;
    this.elements = synced.elements;
    this.addedElements = synced.added;
    this.removedElements = synced.removed;
    this.outsideRefreshed = synced.refreshed;
    const refreshedHeading = synced.refreshed.some((n) => headingNodeTypes.has(n.type));
    const pairs = headingPairs(removed, fresh);
    this.headingsChanged = refreshedHeading || (parsed.slugChangedAt?.length ?? 0) > 0 || pairs === null;
    this.replacedHeadings = this.headingsChanged ? [] : pairs!;
    this.noteDecliners(transformer, at, removed.length, fresh, inContext);
    this.headingTops?.splice(at, removed.length, fresh);
    this.definitions?.splice(at, removed.length, fresh);
    logger.logD(LOG_INCREMENTAL, 'ok', {
      changedStartLines: synced.changedStartLines,
      replacedCount: synced.replacedCount,
      unchangedBlocks: synced.blocks.length - synced.replacedCount,
    });
    return { ok: true, ast: root, changedStartLines: synced.changedStartLines };
  }

  // Front matter exists only from the document's first line to the next fence: with a fence on the
  // first line, a fence typed, removed or changed in the slice can open, close or move it.
  private mayTouchFrontMatter(
    newLines: readonly string[],
    oldLines: LineView,
    slice: readonly string[],
    neighbours: { prev: TopEntry | null; next: TopEntry | null },
  ): boolean {
    const firstIsFence = isFrontMatterFence(newLines[0] ?? '') || isFrontMatterFence(oldLines.at(0) ?? '');
    if (!firstIsFence) return false;
    if (slice.some(isFrontMatterFence)) return true;
    const oldFrom = neighbours.prev ? neighbours.prev.endLine : 0;
    const oldTo = neighbours.next ? neighbours.next.startLine : oldLines.length;
    for (let i = oldFrom; i < oldTo; i++) if (isFrontMatterFence(oldLines.at(i) ?? '')) return true;
    return false;
  }

  // An opener above the slice that found no closer fell into a paragraph; a closer typed in the
  // slice (a "$$" below a "$$ a") makes it a block over every line in between. Those lines all
  // lie outside the slice, so only a parse of the opener over the new lines can tell.
  private openerAboveCloses(
    transformer: SessionTransformer,
    newLines: readonly string[],
    oldLines: LineView,
    entries: TopIndex,
    prev: TopEntry,
  ): boolean {
    let newSet: ParseSet | null = null;
    // Parsers remember answers per line list, and the session's list is edited in place by the
    // next keystroke: they are handed copies, made only when an opener is parsed again.
    let lines: string[] | null = null;
    const root = this.ast!;
    if (!this.decliners || !this.decliners.matches(root.children ?? [])) {
      // Once per full render: the parsers read a list of the lines as they were.
      const old = Array.from({ length: oldLines.length }, (_, i) => oldLines.at(i) ?? '');
      this.decliners = new TopMarks(root.children ?? [], this.declinerTest(transformer, old, entries));
    }
    let closes = false;
    this.decliners.forEachBefore(prev.childIndex + 1, (node, i) => {
      if (closes) return;
      for (const p of this.declinedOpeners.get(node) ?? []) {
        lines ??= newLines.slice();
        newSet ??= transformer.createParseSet();
        // Lines above the slice keep their index in the new text.
        if (p.parse(lines, entries.startLine(i), newSet.blockParser.ctx) !== null) closes = true;
      }
    });
    return closes;
  }

  // Whether the top-level block at a child index is a paragraph whose first line an opener
  // declined, in the lines as they were at the last full render.
  private declinerTest(
    transformer: SessionTransformer,
    lines: readonly string[],
    entries: TopIndex,
  ): (node: AstNode, index: number) => boolean {
    const set = transformer.createParseSet();
    const openers = strongOpeners(transformer);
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

  // The paragraphs of an accepted update join the record of decliners, read in the lines the
  // slice was parsed in with its neighbours: they run to the document's end when there is no
  // next neighbour, and with one, an opener that declined there refused the update already.
  // The whole document's lines are not handed to the parsers for it: each new list of them
  // costs parsers that remember answers per list a table over every line.
  private noteDecliners(
    transformer: SessionTransformer,
    at: number,
    removed: number,
    fresh: AstNode[],
    context: SliceContext,
  ): void {
    const decliners = this.decliners;
    const index = this.index;
    if (!decliners || !index) return;
    let openers: readonly BlockParser[] | null = null;
    decliners.splice(at, removed, fresh, (node, i) => {
      if (node.type !== PARAGRAPH) return false;
      openers ??= strongOpeners(transformer);
      return this.declines(node, index.startLine(i) - context.start, context.lines, openers, context.set);
    });
  }

  // The footnotes section after its notes changed: only the items that show another note or
  // number are rendered again and put in place of theirs; the rest keep their elements. `reuse`:
  // an item showing the same note under the same number has the same HTML. `change`: the list
  // before the parse and the positions at which the parse replaced notes, when known; then only
  // those items are looked at.
  private refreshNotes(
    mount: Element,
    synced: RegionResult,
    k: number,
    node: AstNode,
    transformer: SessionTransformer,
    store: ParserStore,
    reuse: boolean,
    change: { before: unknown; changedAt: readonly number[] | null } = { before: null, changedAt: null },
  ): void {
    const shown = this.notesShown?.element === synced.elements[k] ? this.notesShown : null;
    if (!shown) this.dropNotesShown();
    this.notesShown = null;
    const items = store.get<FootnoteItem[]>(FOOTNOTE_ITEMS_KEY);
    if (!Array.isArray(items) || items.length === 0) {
      shown?.list?.watch.disconnect();
      refreshBlock(mount, synced, k, node, (n) => transformer.renderBlock(n, this.ast!));
      return;
    }
    const ctx = transformer.createRenderContext(store);
    const known =
      reuse && shown && shown.items === change.before && shown.items.length === items.length
        ? change.changedAt
        : null;
    // Every other item shows what it showed.
    const html: string[] = known ? shown!.html.slice() : [];
    const strippedItems: string[] = known ? shown!.stripped.slice() : [];
    const look = (i: number) => {
      const item = items[i];
      const was = reuse ? shown?.items[i] : undefined;
      if (was && was.id === item.id && was.num === item.num && was.children === item.children) {
        html[i] = shown!.html[i];
        strippedItems[i] = shown!.stripped[i];
      } else {
        const rendered = renderFootnoteItem(ctx, item);
        html[i] = rendered;
        strippedItems[i] = stripDataHash(rendered);
      }
    };
    const positions = known ?? items.map((_, i) => i);
    positions.forEach(look);
    const old = synced.blocks[k];
    const el = synced.elements[k];
    const shownAgain =
      shown?.stripped.length === strippedItems.length &&
      positions.every((i) => strippedItems[i] === shown.stripped[i]);
    // Each data-hash attribute lies inside one item: stripping the items strips the whole.
    if (shownAgain || (!shown && footnotesSectionHtml(strippedItems) === old.renderedHtml)) {
      synced.blocks[k] = { ...old, node };
      this.notesShown = { element: el, items, html, stripped: strippedItems, list: shown?.list ?? null };
      return;
    }
    synced.refreshed.push(node);
    synced.changedStartLines.push(old.startLine);
    synced.replacedCount += 1;
    const list = shown ? notesListOf(el, shown.list) : null;
    if (list && list.items.length === items.length && shown!.items.length === items.length) {
      const doc = mount.ownerDocument;
      const changed: [number, Element][] = [];
      let parsedAll = true;
      for (const i of positions) {
        if (html[i] === shown!.html[i]) continue;
        const fresh = parseSingleRootHtml(doc, html[i]);
        if (fresh) changed.push([i, fresh]);
        else {
          parsedAll = false;
          break;
        }
      }
      if (parsedAll) {
        for (const [i, after] of changed) list.items[i] = replaceItem(list.items[i], after, synced);
        list.watch.settle();
        // Joining a long section on every keystroke cost more than the rest of it: its HTML is
        // known item by item here, and as the block's HTML it is a text no rendering equals, so
        // any other comparison renders the section again.
        synced.blocks[k] = { ...old, node, renderedHtml: ITEMWISE_HTML };
        this.notesShown = { element: el, items, html, stripped: strippedItems, list };
        return;
      }
    }
    // The section is replaced: neither list is watched any longer.
    list?.watch.disconnect();
    shown?.list?.watch.disconnect();
    const fresh = parseSingleRootHtml(mount.ownerDocument, footnotesSectionHtml(html));
    if (!fresh) return;
    if (old.hash) fresh.setAttribute('data-hash', old.hash);
    el.replaceWith(fresh);
    synced.blocks[k] = { ...old, node, renderedHtml: footnotesSectionHtml(strippedItems) };
    synced.elements[k] = fresh;
    synced.added.push(fresh);
    synced.removed.push(el);
    this.notesShown = { element: fresh, items, html, stripped: strippedItems, list: null };
  }

  // The definitions a top-level block makes, each with its store key and lines: the block itself
  // when it is one, or those a list read between its items; null when any is not a definition
  // the session can follow (see definitionKey) or the block holds definitions deeper down.
  private definitionsOf(
    node: AstNode,
    lineAt: (index: number) => string,
    start: number,
  ): { key: string; from: number; to: number }[] | null {
    const read = ownDefinitions(node);
    if (read === undefined) {
      const key = this.definitionKey(node, lineAt, start);
      return key === null ? null : [{ key, from: start, to: start + Math.max(node.length, 0) }];
    }
    if (read === null) return null;
    const defs: { key: string; from: number; to: number }[] = [];
    for (const d of read) {
      const found = this.definitionsOf(d.node, lineAt, start + d.offset);
      if (found === null) return null;
      defs.push(...found);
    }
    return defs;
  }

  // The store key a top-level definition defines: a footnote definition that holds its label's
  // note (the first definition of it) with no definition inside the note, or a link reference
  // definition; null for any other block with definitions.
  private definitionKey(node: AstNode, lineAt: (index: number) => string, start: number): string | null {
    if (node.type === LINK_DEFINITION_TYPE) {
      const lines = Array.from({ length: node.length > 0 ? node.length : 0 }, (_, k) => lineAt(start + k));
      const found = scanDefinitionLines(lines, 0);
      return found && found.nextIndex === lines.length ? REF_PREFIX + found.reference.id : null;
    }
    if (node.type !== FOOTNOTE_DEF_TYPE) return null;
    const label = parseFootnoteDefLine(lineAt(start))?.id;
    if (label === undefined) return null;
    const key = footnoteKey(label);
    if (node.props?.[STORE_CONTENT_KEY] !== key) return null;
    const note = storeOf(this.ast)?.get(key);
    return Array.isArray(note) && !holdsDefinition(note as AstNode[]) ? key : null;
  }

  // An old element shows its block's links as they were: not for a block that refers to a
  // relinked label.
  private unlessRelinked(accept: PrefixCheck, relinked: ReadonlySet<string>): PrefixCheck {
    if (relinked.size === 0) return accept;
    return (prev, next) => {
      const labels = referenceLabels(next.node, this.referenceLabels);
      return !labels.has(ANY_LABEL) && ![...relinked].some((l) => labels.has(l)) && accept(prev, next);
    };
  }

  // The top-level blocks that refer to link reference labels, kept across updates.
  private referrers(children: readonly AstNode[]): readonly AstNode[] {
    if (!this.references || !this.references.matches(children)) {
      this.references = new TopMarks(
        children,
        (node) => referenceLabels(node, this.referenceLabels).size > 0,
      );
    }
    return this.references.nodes;
  }

  // Whether a definition outside the span could define one of the store keys: another
  // top-level definition of it, or any block that holds definitions of its own.
  private definedElsewhere(
    keys: readonly string[],
    entries: TopIndex,
    span: [number, number] | null,
    oldLines: LineView,
  ): boolean {
    const children = this.ast?.children ?? [];
    if (!this.definitions || !this.definitions.matches(children)) {
      this.definitions = new TopMarks(
        children,
        (node) => node.props?.globalEffect === true && node.type !== FRONT_MATTER_TYPE,
      );
    }
    const wanted = new Set(keys);
    const marks = this.definitions;
    return marks.nodes.some((node, k) => {
      const i = marks.indexes[k];
      if (span && i >= span[0] && i <= span[1]) return false;
      const defs = this.definitionsOf(node, (n) => oldLines.at(n) ?? '', entries.startLine(i));
      if (defs !== null) return defs.some((d) => wanted.has(d.key));
      // A later footnote definition of a label does not hold the note, but could take it over.
      if (node.type === FOOTNOTE_DEF_TYPE) {
        const label = parseFootnoteDefLine(oldLines.at(entries.startLine(i)) ?? '')?.id;
        return label === undefined || wanted.has(footnoteKey(label));
      }
      return true;
    });
  }
}

const PARAGRAPH = 'paragraph';
// The HTML of a footnotes section updated item by item: it starts as no element's HTML does.
const ITEMWISE_HTML = '\u0000footnotes section, rendered item by item';
const LINK_DEFINITION_TYPE = 'linkReferenceDef';

/** The block parsers that can end a paragraph. */
function strongOpeners(transformer: SessionTransformer): BlockParser[] {
  return transformer.registry.getBlockParsers().filter((p) => p.strongBreak && p.type !== PARAGRAPH);
}

/** The slice parsed between its neighbours: its blocks, and the lines and parse set it took. */
interface SliceContext {
  blocks: AstNode[];
  lines: readonly string[];
  /** The document line of the first of `lines`. */
  start: number;
  set: ParseSet;
}

// The slice is parsed on its own, but its neighbours in the real document can change it: an
// unclosed fence, container or HTML block would run on into the next block (and a setext
// underline or lazy line there would join it), an opener that found no closer inside the slice,
// such as "$$", may find one further down, and a list or quote before it may take its lines in.
// So the slice is parsed again between the two neighbours' lines: both must come out as they
// were, no top-level paragraph line may be an opener that declined for want of its closer, and the
// slice parsed alone must give the same blocks.
// Gives the slice's blocks as parsed between the neighbours (which the slice parsed alone must
// match), or null when the slice does not stand alone.
function parseInContext(
  transformer: SessionTransformer,
  newLines: readonly string[],
  from: number,
  to: number,
  neighbours: { prev: TopEntry | null; next: TopEntry | null },
  range: { prevHash: string; nextHash: string },
): SliceContext | null {
  const prev = range.prevHash ? neighbours.prev : null;
  const next = range.nextHash ? neighbours.next : null;
  const prevLen = prev ? prev.endLine - prev.startLine : 0;
  const nextLen = next ? next.endLine - next.startLine : 0;
  const start = from - prevLen;
  const lines = newLines.slice(start, to + nextLen);
  const position = { startsDocument: start === 0, previousLine: start > 0 ? newLines[start - 1] : undefined };
  const set = transformer.createParseSet(position);
  const { blockParser } = set;
  // Only the kinds and lengths are compared: the inline content is not parsed.
  const blocks = blockParser.parseStructure(lines);
  const first = prev ? blocks.shift() : undefined;
  const last = next ? blocks.pop() : undefined;
  if (prev && (!first || first.type !== prev.node.type || first.length !== prevLen)) return null;
  if (next && (!last || last.type !== next.node.type || last.length !== nextLen)) return null;
  const openers = strongOpeners(transformer);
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

function isLinkKey(key: string): boolean {
  return key.startsWith(REF_PREFIX);
}

function sameReference(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  const x = a as { href?: unknown; title?: unknown } | undefined;
  const y = b as { href?: unknown; title?: unknown } | undefined;
  return !!x && !!y && x.href === y.href && x.title === y.title;
}

// The store keys the definition lines of a slice may define.
function definitionKeysIn(slice: readonly string[]): Set<string> {
  const keys = new Set<string>();
  slice.forEach((line, i) => {
    const note = parseFootnoteDefLine(line);
    if (note) keys.add(footnoteKey(note.id));
    else if (line.trimStart().startsWith('[')) {
      const found = scanDefinitionLines(slice, i);
      if (found) keys.add(REF_PREFIX + found.reference.id);
    }
  });
  return keys;
}

// The same notes, numbers and note contents; `reparsed` are the store keys of notes parsed again
// from unchanged lines.
// `changedAt`: the only positions where the lists differ, when known.
function sameItems(
  a: unknown,
  b: unknown,
  reparsed: ReadonlySet<string>,
  changedAt: readonly number[] | null = null,
): boolean {
  if (a === b) return true;
  if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
  const same = (i: number) => {
    const x = a[i] as FootnoteItem;
    const y = b[i] as FootnoteItem;
    const sameNote = x.children === y.children || reparsed.has(footnoteKey(y.id));
    return x.id === y.id && x.num === y.num && sameNote;
  };
  return changedAt ? changedAt.every(same) : a.every((_, i) => same(i));
}

function linesOf(lines: LineView, from: number, to: number): string {
  const out: string[] = [];
  for (let i = from; i < to; i++) out.push(lines.at(i) ?? '');
  return out.join('\n');
}

// An item of a long list is not replaced: taking an item out of a list makes the engine count
// the ordinals of every later one again. The item keeps its element and takes the new one's
// content, when both have the same attributes in the same order (then their HTML is the same).
// Gives the element that shows the item now.
function replaceItem(before: Element, after: Element, synced: RegionResult): Element {
  const names = (el: Element) => Array.from(el.attributes, (a) => a.name).join(' ');
  if (names(before) !== names(after)) {
    before.replaceWith(after);
    synced.removed.push(before);
    synced.added.push(after);
    return after;
  }
  for (const { name, value } of Array.from(after.attributes)) {
    if (before.getAttribute(name) !== value) before.setAttribute(name, value);
  }
  synced.removed.push(...Array.from(before.children));
  synced.added.push(...Array.from(after.children));
  before.replaceChildren(...Array.from(after.childNodes));
  return before;
}

/** The footnotes list of a section and its item elements, as the session last left them. */
interface NotesList {
  watch: WatchedChildren;
  items: Element[];
}

// A long list's length and items cost a walk over it after every change: the record of them
// is read again only when someone else changed the list.
function notesListOf(section: Element, known: NotesList | null): NotesList | null {
  const list = footnotesListOf(section);
  if (known && known.watch.parent === list && known.watch.intact()) return known;
  known?.watch.disconnect();
  if (!list) return null;
  const watch = new WatchedChildren(list);
  return { watch, items: Array.from(list.children) };
}

function holdsDefinition(nodes: readonly AstNode[] | undefined): boolean {
  return (nodes ?? []).some(
    (n) => n.props?.globalEffect === true || n.type === FOOTNOTE_DEF_TYPE || holdsDefinition(n.children),
  );
}

// The top-level headings of two runs of blocks paired in order, when each pair has one kind and
// level; null when they differ in either or in number.
function headingPairs(before: readonly AstNode[], after: readonly AstNode[]): [AstNode, AstNode][] | null {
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

function sameShape(a: readonly AstNode[], b: readonly AstNode[]): boolean {
  return a.length === b.length && a.every((n, i) => n.type === b[i].type && n.length === b[i].length);
}

// Lines outside the changed ranges are the same lines: comparing the ranges tells an edit undone
// within one burst.
function sameLinesWithin(changes: readonly LineChange[], a: LineView, b: readonly string[]): boolean {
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

/** The first mounted block whose start line is at least `line`. */
function firstBlockFrom(blocks: readonly MountedBlock[], line: number): number {
  let lo = 0;
  let hi = blocks.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (blocks[mid].startLine < line) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The mounted block of a node that starts at a line, or -1 when it is not mounted. */
function blockOfNode(blocks: readonly MountedBlock[], node: AstNode, line: number): number {
  for (let k = firstBlockFrom(blocks, line); k < blocks.length && blocks[k].startLine === line; k++) {
    if (blocks[k].node === node) return k;
  }
  return -1;
}

export type { LineRange };
