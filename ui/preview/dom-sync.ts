import { escapeHtml, spliceList, type AstNode } from '../markdown';
import {
  blocksOfAst,
  parseSingleRootHtml,
  PIECEWISE_HTML,
  stripDataHash,
  withRenderedHtml,
  type MountedBlock,
} from './mounted-block';
import { ReuseIndex, type ReuseEntry } from './reuse-index';
import {
  applyChildUpdate,
  planChildUpdate,
  planInlineUpdate,
  sameAttributeNames,
  type ChildUpdate,
  type InlineRendering,
} from './child-update';
import { planChildSplice } from './child-splice';
import { planTextSplice } from './text-splice';

/** How a planned block got its element; `children`: an old one that takes the new content. */
export type ReuseKind = 'prefix' | 'html' | 'children' | 'new';

/** One block of a synchronisation plan with the element it will be shown by. */
export interface PlannedBlock {
  block: MountedBlock;
  element: Element;
  kind: ReuseKind;
  /** The previous block whose element is reused; absent for a new element. */
  prev?: MountedBlock;
  /** For `children`: how the old element takes the new content. */
  update?: ChildUpdate;
}

/** What a synchronisation did; `added` are the elements new in the mount, `removed` those taken out. */
export interface SyncResult {
  ok: true;
  blocks: MountedBlock[];
  changedStartLines: number[];
  replacedCount: number;
  /** The mount's element children now, one per block. */
  elements: Element[];
  added: Element[];
  removed: Element[];
}

/** Source lines before and after an edit, to tell whether two blocks with one content hash agree. */
export interface SourceLines {
  oldLines: { readonly length: number; at(index: number): string | undefined };
  newLines: readonly string[];
}

/** Renders one block to HTML. */
export type BlockRenderer = (node: AstNode) => string;

/** Whether an old block's element may show a new block with the same content hash. */
export type PrefixCheck = (prev: MountedBlock, next: MountedBlock) => boolean;

/**
 * The blocks of a full parse matched to old elements by identical HTML, without touching the
 * mount. `inline`: how a block's inline children render apart, for an old element that keeps
 * those of its children an edit left alone.
 */
export function planFull(
  mount: Element,
  root: AstNode,
  renderBlock: BlockRenderer,
  previous: readonly MountedBlock[],
  previousElements?: readonly Element[],
  inline?: InlineRendering,
): PlannedBlock[] {
  return Array.from(planFullSteps(mount, root, renderBlock, previous, previousElements, true, inline));
}

/**
 * `planFull` one block at a time, so that a long document's blocks can be planned in parts.
 * `updateChildren`: whether an old element may take a new block's content (a plan mounted as it
 * goes shows its elements before it is applied, so there it may not).
 */
export function* planFullSteps(
  mount: Element,
  root: AstNode,
  renderBlock: BlockRenderer,
  previous: readonly MountedBlock[],
  previousElements?: readonly Element[],
  updateChildren = false,
  inline?: InlineRendering,
): Generator<PlannedBlock, void, void> {
  const index = new ReuseIndex(mount, previous, previousElements);
  for (const block of blocksOfAst(root)) {
    const planned = planBlock(mount, block, renderBlock, index, updateChildren, inline);
    if (planned) yield planned;
  }
}

// Writes the new ids on reused elements (no DOM read needed), brings the elements that take new
// content to it, and notes the start lines of blocks that are new, changed or moved; gives the
// number of new or changed elements. The elements put in go to `added`, those taken out of a
// changed one to `removed`.
function settlePlan(
  plan: readonly PlannedBlock[],
  changedStartLines: number[],
  added: Element[] = [],
  removed: Element[] = [],
): number {
  let replacedCount = 0;
  for (const p of plan) {
    if (p.kind === 'new' || p.kind === 'children') {
      replacedCount += 1;
      if (p.update) applyChildUpdate(p.element, p.update, added, removed);
      else added.push(p.element);
      changedStartLines.push(p.block.startLine);
      continue;
    }
    if (p.block.hash && p.prev && p.prev.hash !== p.block.hash)
      p.element.setAttribute('data-hash', p.block.hash);
    if (p.prev && (p.prev.startLine !== p.block.startLine || p.prev.endLine !== p.block.endLine)) {
      changedStartLines.push(p.block.startLine);
    }
  }
  return replacedCount;
}

/**
 * Puts a plan into the mount: new ids on reused elements, then the mount in the plan's order.
 * `removed` counts the elements of `previousElements` the plan leaves out.
 */
export function applyPlan(
  mount: Element,
  plan: readonly PlannedBlock[],
  previousElements?: readonly Element[],
): SyncResult {
  const changedStartLines: number[] = [];
  const added: Element[] = [];
  const removed: Element[] = [];
  const replacedCount = settlePlan(plan, changedStartLines, added, removed);
  const elements = plan.map((p) => p.element);
  // A first render has no old elements: no set of the new ones to look them up in.
  if (previousElements && previousElements.length > 0) {
    const kept = new Set(elements);
    for (const el of previousElements) if (!kept.has(el)) removed.push(el);
  }
  reorderMount(mount, elements, previousElements);
  const blocks = plan.map((p) => p.block);
  return { ok: true, blocks, changedStartLines, replacedCount, elements, added, removed };
}

/**
 * The new blocks between two unchanged neighbours matched to the old elements between them (by
 * content hash, then HTML) or to new elements, without touching the mount.
 */
export function planRegion(
  mount: Element,
  region: readonly MountedBlock[],
  renderBlock: BlockRenderer,
  previous: readonly MountedBlock[],
  previousElements: readonly Element[],
  acceptPrefix: PrefixCheck,
  inline?: InlineRendering,
): PlannedBlock[] {
  const index = new ReuseIndex(null, previous, previousElements);
  const plan: PlannedBlock[] = [];
  for (const block of region) {
    if (block.hash) {
      const entry = index.takePrefix(block.hash, (e) => acceptPrefix(e.prev, block));
      if (entry) {
        plan.push(reused(entry, withRenderedHtml(block, entry.prev.renderedHtml), 'prefix'));
        continue;
      }
    }
    const planned = planBlock(mount, block, renderBlock, index, true, inline);
    if (planned) plan.push(planned);
  }
  return plan;
}

/** The mounted state before a region is replaced, and the region. */
export interface RegionChange {
  /** The mounted blocks and their elements; both lists are edited in place. */
  blocks: MountedBlock[];
  elements: Element[];
  /** The old blocks `lo` to `hi` (exclusive) are replaced by the plan's. */
  lo: number;
  hi: number;
  plan: readonly PlannedBlock[];
  /** Lines the region gained (negative: lost); every block after it moves by that much. */
  lineDelta: number;
}

/** What replacing a region did. */
export interface RegionResult extends SyncResult {
  /** The nodes of blocks outside the region that were rendered with another result. */
  refreshed: AstNode[];
}

/**
 * Puts a planned region into the mount between its unchanged neighbours; every other element
 * stays where it is. Null when the mount around the region is not what the blocks say, and then
 * neither the mount nor the lists were touched.
 */
export function applyRegion(mount: Element, change: RegionChange): RegionResult | null {
  const { blocks, elements, lo, hi, plan, lineDelta } = change;
  const before = lo > 0 ? elements[lo - 1] : null;
  const after = hi < elements.length ? elements[hi] : null;
  if ((before && before.parentNode !== mount) || (after && after.parentNode !== mount)) return null;
  const keep = new Set(plan.map((p) => p.element));
  const removed: Element[] = [];
  for (let i = lo; i < hi; i++) {
    if (keep.has(elements[i])) continue;
    elements[i].remove();
    removed.push(elements[i]);
  }
  let cursor = before ? before.nextElementSibling : mount.firstElementChild;
  for (const p of plan) {
    if (p.element === cursor) cursor = cursor.nextElementSibling;
    else mount.insertBefore(p.element, cursor);
  }
  if (cursor !== after) return null;
  const changedStartLines: number[] = [];
  const added: Element[] = [];
  const replacedCount = settlePlan(plan, changedStartLines, added, removed);
  spliceList(
    blocks,
    lo,
    hi - lo,
    plan.map((p) => p.block),
  );
  spliceList(
    elements,
    lo,
    hi - lo,
    plan.map((p) => p.element),
  );
  // Every later block moves: shifted where it is, since a copy of each of a long document's
  // blocks on every line break cost more than the rest of the update.
  if (lineDelta !== 0) {
    for (let i = lo + plan.length; i < blocks.length; i++) {
      const b = blocks[i];
      b.startLine += lineDelta;
      b.endLine += lineDelta;
      changedStartLines.push(b.startLine);
    }
  }
  return {
    ok: true,
    blocks,
    changedStartLines,
    replacedCount,
    elements,
    added,
    removed,
    refreshed: [],
  };
}

/**
 * Renders again blocks outside a replaced region whose HTML the edit changed (a heading's slug,
 * the footnotes section): a heading keeps its element and takes its new id; anything else whose
 * HTML changed gets a new element in its place.
 */
export function refreshBlock(
  mount: Element,
  result: RegionResult,
  k: number,
  node: AstNode,
  renderBlock: BlockRenderer,
): void {
  const old = result.blocks[k];
  const html = renderBlock(node);
  const stripped = stripDataHash(html);
  const el = result.elements[k];
  if (stripped === old.renderedHtml && old.node === node) return;
  const block = { ...old, node, hash: old.hash, renderedHtml: stripped };
  if (stripped !== old.renderedHtml) {
    result.refreshed.push(node);
    if (onlyIdDiffers(node, old.renderedHtml, stripped)) {
      el.setAttribute('id', String(node.props?.slug));
    } else {
      const fresh = parseSingleRootHtml(mount.ownerDocument, html);
      if (!fresh) return;
      if (block.hash) fresh.setAttribute('data-hash', block.hash);
      el.replaceWith(fresh);
      result.elements[k] = fresh;
      result.added.push(fresh);
      result.removed.push(el);
      result.replacedCount += 1;
      result.changedStartLines.push(block.startLine);
    }
  }
  result.blocks[k] = block;
}

const HEADINGS = new Set(['atx_heading', 'setext_heading']);

// A heading whose new HTML is its old HTML with another slug in its leading id attribute.
function onlyIdDiffers(node: AstNode, oldHtml: string, newHtml: string): boolean {
  const slug = node.props?.slug;
  if (!HEADINGS.has(node.type) || typeof slug !== 'string') return false;
  const open = `<h${String(node.props?.level ?? '')} id="`;
  const newId = escapeHtml(slug);
  if (!oldHtml.startsWith(open) || !newHtml.startsWith(`${open}${newId}"`)) return false;
  const oldEnd = oldHtml.indexOf('"', open.length);
  return oldEnd > 0 && oldHtml.slice(oldEnd) === newHtml.slice(open.length + newId.length);
}

/** Brings the mount to a fully parsed tree, reusing the elements whose HTML did not change. */
export function syncDomFull(
  mount: Element,
  root: AstNode,
  renderBlock: BlockRenderer,
  previous: readonly MountedBlock[],
  previousElements?: readonly Element[],
  inline?: InlineRendering,
): SyncResult {
  const plan = planFull(mount, root, renderBlock, previous, previousElements, inline);
  return applyPlan(mount, plan, previousElements);
}

/**
 * Makes the mount's element children exactly the list, moving elements rather than re-creating
 * them. `known` is the caller's record of the children now; only the part between the common
 * start and end of the two lists is touched.
 */
export function reorderMount(mount: Element, elements: readonly Element[], known?: readonly Element[]): void {
  if (known && known.length === mount.childElementCount) {
    reorderRange(mount, elements, known);
    // A child added, replaced or moved by other code is not in the record: check the result
    // by walking siblings, and fall back to the exact walk over the real children.
    if (isExactly(mount, elements)) return;
  }
  reorderRange(mount, elements, Array.from(mount.children));
}

function isExactly(mount: Element, elements: readonly Element[]): boolean {
  let el = mount.firstElementChild;
  for (const want of elements) {
    if (el !== want) return false;
    el = el.nextElementSibling;
  }
  return el === null;
}

function reorderRange(mount: Element, elements: readonly Element[], current: readonly Element[]): void {
  let start = 0;
  while (start < current.length && start < elements.length && current[start] === elements[start]) start++;
  let endC = current.length;
  let endE = elements.length;
  while (endC > start && endE > start && current[endC - 1] === elements[endE - 1]) {
    endC--;
    endE--;
  }
  if (start === endC && start === endE) return;
  const middle = elements.slice(start, endE);
  const keep = new Set(middle);
  for (let i = start; i < endC; i++) if (!keep.has(current[i])) current[i].remove();
  // A cursor over the children not yet placed: one pass, whatever the number of moves.
  let cursor = start > 0 ? elements[start - 1].nextElementSibling : mount.firstElementChild;
  for (const el of middle) {
    if (el === cursor) cursor = cursor.nextElementSibling;
    else mount.insertBefore(el, cursor);
  }
}

// The next old element in order takes a block that shares most of its inline children, the kept
// ones rendered neither again nor read in; any other block is rendered whole.
function planBlock(
  mount: Element,
  block: MountedBlock,
  renderBlock: BlockRenderer,
  index: ReuseIndex,
  updateChildren: boolean,
  inline: InlineRendering | undefined,
): PlannedBlock | null {
  const next = updateChildren && inline ? index.nextFree() : undefined;
  if (next && next.prev.node.type === block.node.type && !isSynthesized(next.prev)) {
    const update = planInlineUpdate(next.element, next.prev.node, block.node, inline!);
    if (update) {
      index.take(next);
      return { ...reused(next, withRenderedHtml(block, PIECEWISE_HTML), 'children'), update };
    }
  }
  return planRendered(mount, block, renderBlock(block.node), index, updateChildren);
}

// A block whose HTML no old element shows gets a new element, or with `updateChildren` the next
// old element in order when that shares most of the new one's children.
function planRendered(
  mount: Element,
  block: MountedBlock,
  html: string,
  index: ReuseIndex,
  updateChildren: boolean,
): PlannedBlock | null {
  const stripped = stripDataHash(html);
  if (!stripped) return null;
  const entry = index.takeHtml(stripped);
  if (entry) return reused(entry, withRenderedHtml(block, stripped), 'html');
  const rendered = withRenderedHtml(block, stripped);
  // The footnotes section is updated item by item elsewhere, and its session keeps its items.
  const next = updateChildren && !isSynthesized(block) ? index.nextFree() : undefined;
  const updating = next && !isSynthesized(next.prev) ? next : undefined;
  const spliced =
    updating &&
    (planChildSplice(updating.element, updating.prev.renderedHtml, stripped, html) ??
      planTextSplice(updating.element, updating.prev.renderedHtml, stripped, html));
  if (spliced) {
    if (block.hash) spliced.fresh.setAttribute('data-hash', block.hash);
    if (sameAttributeNames(updating.element, spliced.fresh)) {
      index.take(updating);
      return { ...reused(updating, rendered, 'children'), update: spliced };
    }
  }
  const element = parseSingleRootHtml(mount.ownerDocument, html);
  if (!element) return null;
  if (block.hash) element.setAttribute('data-hash', block.hash);
  if (updating) {
    const update = planChildUpdate(updating.element, element);
    if (update) {
      index.take(updating);
      return { ...reused(updating, rendered, 'children'), update };
    }
  }
  return { block: rendered, element, kind: 'new' };
}

function isSynthesized(block: MountedBlock): boolean {
  return block.node.props?.synthesized === true;
}

function reused(entry: ReuseEntry, block: MountedBlock, kind: ReuseKind): PlannedBlock {
  return { block, element: entry.element, kind, prev: entry.prev };
}

/**
 * The content hash joins lines without a separator, so "ab"+"c" and "abc" collide: only identical
 * source lines make the old element's text right, only the same kind of block makes its element
 * right (the line before decides whether a raw tag line is a block of HTML or a paragraph), and
 * only the same marks (footnote numbers, slugs: what the rest of the document hands the block)
 * make the rest of it right.
 */
export function sameContent(sources: SourceLines, marks: (node: AstNode) => string): PrefixCheck {
  return (prev, next) =>
    prev.node.type === next.node.type &&
    sameSourceLines(prev, next, sources) &&
    marks(prev.node) === marks(next.node);
}

function sameSourceLines(prev: MountedBlock, next: MountedBlock, sources: SourceLines): boolean {
  const len = prev.endLine - prev.startLine;
  if (len !== next.endLine - next.startLine) return false;
  for (let i = 0; i < len; i++) {
    if (sources.oldLines.at(prev.startLine + i) !== sources.newLines[next.startLine + i]) return false;
  }
  return true;
}
