import type { AstNode } from '../markdown/ast';
import type { SlicePosition } from '../markdown/block-engine';
import type { ParseSet } from '../markdown/parse-set';
import type { BlockParser } from '../markdown/parser';
import { isFrontMatterFence } from '../dialect/front-matter/front-matter-yaml';
import { FOOTNOTE_ITEMS_KEY } from '../dialect/footnotes/footnote-keys';
import type { Logger } from '../core/logger';
import { applyPlan, planIncremental, sameContent, type PlannedBlock } from './dom-sync';
import type { PreviewHashRange } from './engine-contract';
import { blockMarks } from './block-marks';
import {
  dirtyRange,
  findNeighbours,
  sliceBounds,
  touchingSpan,
  widenRange,
  type LineRange,
} from './line-arithmetic';
import type { LineChange } from './line-change';
import type { MountedBlock } from './mounted-block';
import { listTopBlocks, type TopEntry } from './top-blocks';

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
    range: PreviewHashRange & { previousLine?: string },
  ): { slugsChangedOutside?: boolean; nodes: AstNode[]; type: string };
  renderBlock(node: AstNode, root: AstNode): string;
  createBlockParseEngine(lines: readonly string[], position?: SlicePosition): ParseSet;
  registry: { getBlockParsers(): readonly BlockParser[] };
}

/** What one preview mount shows, and the decision whether an edit can be applied block by block. */
export class RenderSession {
  lines: string[] = [];
  ast: AstNode | null = null;
  blocks: MountedBlock[] = [];
  /** The mount's element children, one per block, as the last render left them. */
  elements: Element[] = [];
  // Per top-level paragraph, the openers that declined its first line; kept while the node is
  // mounted, so a keystroke parses only those again.
  private readonly declinedOpeners = new WeakMap<AstNode, readonly BlockParser[]>();

  /** Forgets the mounted state; the next render is a full one. */
  reset(): void {
    this.lines = [];
    this.ast = null;
    this.blocks = [];
    this.elements = [];
  }

  /** Takes over the state of a full render. */
  adoptFullParse(lines: string[], ast: AstNode, blocks: MountedBlock[], elements: Element[] = []): void {
    this.lines = lines;
    this.ast = ast;
    this.blocks = blocks;
    this.elements = elements;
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
  ): UpdateResult {
    const fail = (reason: string, log = true, logged = reason): UpdateResult => {
      if (log) logger.logD(LOG_INCREMENTAL, 'abort', { reason: logged });
      return { ok: false, ast: this.ast, changedStartLines: [], failReason: reason };
    };
    const root = this.ast;
    if (this.blocks.length === 0 || !root) return fail(FAIL.noCache);
    const domCount = mount.childElementCount;
    if (domCount !== this.blocks.length) {
      return fail(`${FAIL.domCacheMismatch}:dom=${domCount},cache=${this.blocks.length}`);
    }
    if (!changes || changes.length === 0) return fail(FAIL.noChanges, false);
    if (changes.some((c) => c.isFullDocument)) return fail(FAIL.fullReplace, false);

    const entries = listTopBlocks(root);
    const dirty = dirtyRange(changes);
    const widened = dirty ? widenRange(entries, dirty) : null;
    const span = widened ? touchingSpan(entries, widened) : null;
    if (span && entries.slice(span[0], span[1] + 1).some((e) => e.node.props?.globalEffect === true)) {
      return fail(FAIL.globalEffect);
    }
    if (sameLines(this.lines, newLines)) return { ok: true, ast: root, changedStartLines: [] };
    if (!dirty || !widened) return fail(FAIL.noDirtyRange, false);
    const neighbours = findNeighbours(entries, widened);
    const range: PreviewHashRange & { previousLine?: string } = {
      prevHash: neighbours.prev?.hash ?? '',
      nextHash: neighbours.next?.hash ?? '',
    };
    if (!range.prevHash && !range.nextHash) return fail(FAIL.fullReplace, false);
    const { from, to } = sliceBounds(changes, neighbours, newLines.length);
    const slice = newLines.slice(from, to);
    if (this.mayTouchFrontMatter(newLines, slice, entries, neighbours)) return fail(FAIL.frontMatter);
    if (range.prevHash && from > 0) range.previousLine = newLines[from - 1];
    const inContext = parseInContext(transformer, newLines, from, to, neighbours, range);
    if (!inContext) return fail(FAIL.sliceOverrun);
    if (neighbours.prev && this.openerAboveCloses(transformer, newLines, entries, neighbours.prev)) {
      return fail(FAIL.openerAbove);
    }

    const marksBefore = this.footnoteMarksOutside(entries, neighbours);
    let parsed: ReturnType<SessionTransformer['parseIncremental']>;
    try {
      parsed = transformer.parseIncremental(root, slice.length === 0 ? '' : slice, range);
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : FAIL.parseFailed;
      return fail(message);
    }
    // Definitions that are new in the slice change how other blocks read.
    if (parsed.type !== 'delete' && parsed.nodes.some((n) => n.props?.globalEffect === true)) {
      return fail(FAIL.globalEffect);
    }
    if (parsed.slugsChangedOutside) return fail(FAIL.slugChanged);
    if (parsed.type !== 'delete' && !sameShape(parsed.nodes, inContext)) return fail(FAIL.sliceOverrun);

    logger.logD(LOG_INCREMENTAL, 'dirty', {
      dirtyRange: { start: from, end: to },
      range: { prevHash: range.prevHash, nextHash: range.nextHash },
      changedLines: changes,
    });
    let plan: PlannedBlock[];
    try {
      const render = (node: AstNode) => transformer.renderBlock(node, root);
      plan = planIncremental(
        mount,
        root,
        render,
        this.blocks,
        sameContent({ oldLines: this.lines, newLines }),
        this.elements,
      );
    } catch (error) {
      return fail(error instanceof Error && error.message ? error.message : FAIL.domSyncFailed);
    }
    if (marksBefore && renumberedUnrendered(plan, marksBefore)) return fail(FAIL.footnoteRenumbered);
    const synced = applyPlan(mount, plan, this.elements);
    const elementCount = mount.childElementCount;
    if (synced.blocks.length !== elementCount) {
      return fail(
        FAIL.domBlocksMismatch,
        true,
        `${FAIL.domBlocksMismatch}:dom=${elementCount},blocks=${synced.blocks.length}`,
      );
    }
    this.lines = newLines;
    this.blocks = synced.blocks;
    this.elements = synced.elements;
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
    slice: readonly string[],
    entries: readonly TopEntry[],
    neighbours: { prev: TopEntry | null; next: TopEntry | null },
  ): boolean {
    const firstIsFence = isFrontMatterFence(newLines[0] ?? '') || isFrontMatterFence(this.lines[0] ?? '');
    if (!firstIsFence) return false;
    const oldFrom = neighbours.prev ? neighbours.prev.endLine : 0;
    const oldTo = neighbours.next ? neighbours.next.startLine : this.lines.length;
    return slice.some(isFrontMatterFence) || this.lines.slice(oldFrom, oldTo).some(isFrontMatterFence);
  }

  // An opener above the slice that found no closer fell into a paragraph; a closer typed in the
  // slice (a "$$" below a "$$ a") makes it a block over every line in between. Those lines all
  // lie outside the slice, so only a parse of the opener over the new lines can tell.
  private openerAboveCloses(
    transformer: SessionTransformer,
    newLines: readonly string[],
    entries: readonly TopEntry[],
    prev: TopEntry,
  ): boolean {
    let oldSet: ParseSet | null = null;
    let newSet: ParseSet | null = null;
    let openers: readonly BlockParser[] | null = null;
    for (const e of entries) {
      if (e.childIndex > prev.childIndex) break;
      if (e.node.type !== PARAGRAPH) continue;
      let declined = this.declinedOpeners.get(e.node);
      if (!declined) {
        openers ??= strongOpeners(transformer);
        oldSet ??= transformer.createBlockParseEngine(this.lines);
        const ctx = oldSet.blockParser.ctx;
        // Only a paragraph's first line can hold one: a line where any opener can open ends the
        // paragraph before it, whether the opener then takes the line or not.
        declined = openers.filter(
          (p) => p.canOpenAt(this.lines, e.startLine, ctx) && p.parse(this.lines, e.startLine, ctx) === null,
        );
        this.declinedOpeners.set(e.node, declined);
      }
      for (const p of declined) {
        newSet ??= transformer.createBlockParseEngine(newLines);
        // Lines above the slice keep their index in the new text.
        if (p.parse(newLines, e.startLine, newSet.blockParser.ctx) !== null) return true;
      }
    }
    return false;
  }

  // Only needed when some reference is numbered: otherwise numbers cannot shift.
  private footnoteMarksOutside(
    entries: readonly TopEntry[],
    neighbours: { prev: TopEntry | null; next: TopEntry | null },
  ): Map<AstNode, string> | null {
    const store = this.ast?.props?.store as { get(key: string): unknown } | undefined;
    const items = store?.get(FOOTNOTE_ITEMS_KEY);
    if (!Array.isArray(items) || items.length === 0) return null;
    const marks = new Map<AstNode, string>();
    const prevIdx = neighbours.prev ? neighbours.prev.childIndex : -1;
    const nextIdx = neighbours.next ? neighbours.next.childIndex : entries.length;
    for (const e of entries) {
      if (e.childIndex <= prevIdx || e.childIndex >= nextIdx) marks.set(e.node, blockMarks(e.node));
    }
    return marks;
  }
}

const PARAGRAPH = 'paragraph';

/** The block parsers that can end a paragraph. */
function strongOpeners(transformer: SessionTransformer): BlockParser[] {
  return transformer.registry.getBlockParsers().filter((p) => p.strongBreak && p.type !== PARAGRAPH);
}

// A block kept by its id is shown by its old element without rendering: it must still carry the
// footnote numbers it had (slugs outside the slice are the parser's report).
function renumberedUnrendered(plan: readonly PlannedBlock[], marksBefore: Map<AstNode, string>): boolean {
  for (const p of plan) {
    if (p.kind !== 'hash') continue;
    const before = marksBefore.get(p.block.node);
    if (before !== undefined && before !== blockMarks(p.block.node)) return true;
  }
  return false;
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
): AstNode[] | null {
  const prev = range.prevHash ? neighbours.prev : null;
  const next = range.nextHash ? neighbours.next : null;
  const prevLen = prev ? prev.endLine - prev.startLine : 0;
  const nextLen = next ? next.endLine - next.startLine : 0;
  const start = from - prevLen;
  const lines = newLines.slice(start, to + nextLen);
  const position = { startsDocument: start === 0, previousLine: start > 0 ? newLines[start - 1] : undefined };
  const { blockParser } = transformer.createBlockParseEngine(lines, position);
  const blocks = blockParser.parseBlocks(lines);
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
  return line === prevLen + (to - from) ? blocks : null;
}

function sameShape(a: readonly AstNode[], b: readonly AstNode[]): boolean {
  return a.length === b.length && a.every((n, i) => n.type === b[i].type && n.length === b[i].length);
}

function sameLines(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

export type { LineRange };
