import {
  blockMarks,
  EDIT_REFUSED,
  EditChecks,
  headingNodeTypes,
  headingPairs,
  isHiddenNode,
  partedRenderingOf,
  STORE_CONTENT_KEY,
  TopMarks,
  type AstNode,
  type Edit,
  type EditDecision,
  type EditParsers,
  type InlineParsers,
  type LineChange,
  type LineRange,
  type LineView,
  type ParserStore,
  type PartedRendering,
  type RenderContext,
} from '../markdown';
import { storeOf } from './engine-contract';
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
import { mountedBlockOf, parseSingleRootHtml, stripDataHash, type MountedBlock } from './mounted-block';
import { partsIn, type PartsBuilt } from './notes-in-parts';
import { OFFSCREEN_ATTR, outerHtmlOf } from './offscreen-blocks';
import { WatchedChildren } from './watched-children';
import { inlineRenderingOf, sameAttributeNames, takeAttributes } from './child-update';

/** Diagnostic areas of the preview's debug lines. */
export const LOG_INCREMENTAL = 'render:incremental';

/** Fail reasons of an incremental update that have a fixed text. */
export const FAIL = {
  noCache: 'no-cache',
  domCacheMismatch: 'dom-cache-mismatch',
  ...EDIT_REFUSED,
  slugChanged: 'slug-changed',
  footnoteRenumbered: 'footnote-renumbered',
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
export interface SessionTransformer extends EditParsers {
  registry: EditParsers['registry'] & InlineParsers;
  renderBlock(node: AstNode, root: AstNode): string;
  /** Steps that build ahead what the first re-parse of a root would build. */
  prepareIncremental?(root: AstNode, step: number): Iterator<void, void, void> & Iterable<void>;
  createRenderContext(store: ParserStore): RenderContext;
  /** Whether an edit is parsed again as a slice, and that parse when it is. */
  decideEdit(checks: EditChecks, edit: Edit): EditDecision;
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
  private watched: WatchedChildren | null = null;
  // What decides whether an edit can be parsed again as a slice.
  private readonly checks = new EditChecks();
  // The top-level headings, for the outline.
  private headingTops: TopMarks | null = null;
  // The block rendered in parts (the footnotes section) as mounted: its element and, per part,
  // what it shows and its HTML.
  private notesShown: {
    element: Element;
    items: readonly unknown[];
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
    this.checks.reset();
    this.headingTops = null;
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
    const entries = this.checks.indexFor(root);
    // A copy of the lines: the session's list is edited in place by the next keystroke.
    if (!(yield* this.checks.prepare(transformer, root, this.lines.slice(), entries, step, still))) return;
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
    const parts = partedRenderingOf(transformer, block.node);
    const items = store && parts?.parts(store);
    if (this.notesShown || block.node.props?.synthesized !== true || !element || !parts) return;
    if (this.elements.length !== this.blocks.length || !items || items.length === 0) return;
    const ctx = transformer.createRenderContext(store!);
    const html: string[] = [];
    const stripped: string[] = [];
    for (let i = 0; i < items.length; i++) {
      html.push(parts.renderPart(ctx, items[i]));
      stripped.push(stripDataHash(html[i]));
      if ((i + 1) % step === 0) {
        yield;
        if (!still()) return;
      }
    }
    if (parts.join(stripped) === block.renderedHtml) {
      const shown = partsIn(block.renderedHtml, stripped);
      this.notesShown = { element, items, html, stripped: shown, list: notesListOf(parts, element, null) };
    }
  }

  /**
   * Takes the parts of the last block as a render in parts rendered and mounted them: the first
   * change of a note then renders none of them again, nor does `prepare`.
   */
  adoptParts(built: PartsBuilt, parts: PartedRendering): void {
    const k = this.blocks.length - 1;
    const block = this.blocks[k];
    const element = this.elements[k];
    if (!block || block.node !== built.node || block.renderedHtml !== built.stripped) return;
    if (!element || this.elements.length !== this.blocks.length) return;
    this.dropNotesShown();
    this.notesShown = {
      element,
      items: built.items,
      html: built.partHtml,
      stripped: built.partStripped,
      list: notesListOf(parts, element, null),
    };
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
    const parts = Array.from(mount.children).map(outerHtmlOf);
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
    const decision = transformer.decideEdit(this.checks, { root, oldLines, newLines, changes });
    if (decision.kind === 'full') return fail(decision.reason, decision.log);
    if (decision.kind === 'unchanged') return { ok: true, ast: root, changedStartLines: [] };
    const { from, to, neighbours, range, at, removed, fresh, relinked, sameNotes, section, itemsBefore } =
      decision;
    const entries = this.checks.indexFor(root);
    const rootStore = storeOf(root) as ParserStore;
    // The mounted blocks between the neighbours, found by their old lines.
    const oldFrom = neighbours.prev && range.prevHash ? neighbours.prev.endLine : 0;
    const lo = firstBlockFrom(this.blocks, oldFrom);
    const hi =
      neighbours.next && range.nextHash
        ? firstBlockFrom(this.blocks, neighbours.next.startLine)
        : this.blocks.length;
    const oldElements =
      this.elements.length === this.blocks.length ? this.elements : Array.from(mount.children);
    const parsed = decision;
    logger.logD(LOG_INCREMENTAL, 'dirty', {
      dirtyRange: { start: from, end: to },
      range: { prevHash: range.prevHash, nextHash: range.nextHash },
      changedLines: changes,
    });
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
        this.unlessRelinked(
          sameContent({ oldLines, newLines }, (node) => blockMarks(transformer.registry, node)),
          relinked,
        ),
        inlineRenderingOf(
          transformer.registry,
          transformer.createRenderContext(rootStore),
          relinked.size === 0,
        ),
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
    for (const i of this.checks.referrersOutside(root, at, removed.length, fresh, regionEnd, relinked)) {
      const e = entries.entry(i);
      const b = blockOfNode(synced.blocks, e.node, e.startLine);
      if (b >= 0) refreshBlock(mount, synced, b, e.node, render);
    }
    // Blocks outside the slice that show other footnote numbers now.
    const renumbered = section?.changedElsewhere(rootStore) ?? [];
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
        // A heading inside a note took another slug: the note shows it.
        (parsed.slugChangedAt ?? []).some((i) => children[i]?.props?.[STORE_CONTENT_KEY] !== undefined);
      const itemsAfter = section?.parts(rootStore);
      const changedAt = section?.changedAt(rootStore, itemsBefore, itemsAfter) ?? null;
      const notesChanged =
        outsideChanged || !sameItems(section!, itemsBefore, itemsAfter, sameNotes, changedAt);
      const change = { before: itemsBefore, changedAt };
      if (notesChanged)
        this.refreshNotes(
          mount,
          synced,
          lastBlock,
          last,
          transformer,
          section,
          rootStore,
          !outsideChanged,
          change,
        );
      else {
        synced.blocks[lastBlock] = { ...synced.blocks[lastBlock], node: last };
        // The section shows the new list as it showed the one before.
        const shown = this.notesShown;
        if (shown && shown.items === itemsBefore && itemsAfter) shown.items = itemsAfter;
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
    this.checks.noteAccepted(transformer, at, removed.length, fresh, decision.context);
    this.headingTops?.splice(at, removed.length, fresh);
    logger.logD(LOG_INCREMENTAL, 'ok', {
      changedStartLines: synced.changedStartLines,
      replacedCount: synced.replacedCount,
      unchangedBlocks: synced.blocks.length - synced.replacedCount,
    });
    return { ok: true, ast: root, changedStartLines: synced.changedStartLines };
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
    parts: PartedRendering | null,
    store: ParserStore,
    reuse: boolean,
    change: { before: unknown; changedAt: readonly number[] | null } = { before: null, changedAt: null },
  ): void {
    const shown = this.notesShown?.element === synced.elements[k] ? this.notesShown : null;
    if (!shown) this.dropNotesShown();
    this.notesShown = null;
    const items = parts?.parts(store);
    if (!parts || !items || items.length === 0) {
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
      if (was && parts.sameParts(was, item)) {
        html[i] = shown!.html[i];
        strippedItems[i] = shown!.stripped[i];
      } else {
        const rendered = parts.renderPart(ctx, item);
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
    if (shownAgain || (!shown && parts.join(strippedItems) === old.renderedHtml)) {
      synced.blocks[k] = { ...old, node };
      const stripped = shown ? strippedItems : partsIn(old.renderedHtml, strippedItems);
      this.notesShown = { element: el, items, html, stripped, list: shown?.list ?? null };
      return;
    }
    synced.refreshed.push(node);
    synced.changedStartLines.push(old.startLine);
    synced.replacedCount += 1;
    const list = shown ? notesListOf(parts, el, shown.list) : null;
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
    const fresh = parseSingleRootHtml(mount.ownerDocument, parts.join(html));
    if (!fresh) return;
    if (old.hash) fresh.setAttribute('data-hash', old.hash);
    el.replaceWith(fresh);
    const whole = parts.join(strippedItems);
    synced.blocks[k] = { ...old, node, renderedHtml: whole };
    synced.elements[k] = fresh;
    synced.added.push(fresh);
    synced.removed.push(el);
    this.notesShown = { element: fresh, items, html, stripped: partsIn(whole, strippedItems), list: null };
  }

  // An old element shows its block's links as they were: not for a block that refers to a
  // relinked label.
  private unlessRelinked(accept: PrefixCheck, relinked: ReadonlySet<string>): PrefixCheck {
    if (relinked.size === 0) return accept;
    return (prev, next) => !this.checks.refersTo(next.node, relinked) && accept(prev, next);
  }
}

// The HTML of a footnotes section updated item by item: it starts as no element's HTML does.
const ITEMWISE_HTML = '\u0000footnotes section, rendered item by item';
// The same notes, numbers and note contents; `reparsed` are the store keys of notes parsed again
// from unchanged lines.
// `changedAt`: the only positions where the lists differ, when known.
function sameItems(
  parts: PartedRendering,
  a: unknown,
  b: unknown,
  reparsed: ReadonlySet<string>,
  changedAt: readonly number[] | null = null,
): boolean {
  if (a === b) return true;
  if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
  const same = (i: number) => parts.sameParts(a[i], b[i], reparsed);
  return changedAt ? changedAt.every(same) : a.every((_, i) => same(i));
}

// An item of a long list is not replaced: taking an item out of a list makes the engine count
// the ordinals of every later one again. The item keeps its element and takes the new one's
// content, when both have the same attributes in the same order (then their HTML is the same).
// Gives the element that shows the item now.
function replaceItem(before: Element, after: Element, synced: RegionResult): Element {
  // An item out of the layout stays out: the new one takes the mark before they are compared.
  if (before.hasAttribute(OFFSCREEN_ATTR)) after.setAttribute(OFFSCREEN_ATTR, '');
  if (!sameAttributeNames(before, after)) {
    before.replaceWith(after);
    synced.removed.push(before);
    synced.added.push(after);
    return after;
  }
  takeAttributes(before, after);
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
function notesListOf(parts: PartedRendering, section: Element, known: NotesList | null): NotesList | null {
  const list = parts.listOf(section);
  if (known && known.watch.parent === list && known.watch.intact()) return known;
  known?.watch.disconnect();
  if (!list) return null;
  const watch = new WatchedChildren(list);
  return { watch, items: Array.from(list.children) };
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
