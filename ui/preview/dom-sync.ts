import type { AstNode } from '../markdown/ast';
import { blockMarks } from './block-marks';
import {
  fromAst,
  parseSingleRootHtml,
  stripDataHash,
  withRenderedHtml,
  type MountedBlock,
} from './mounted-block';
import { ReuseIndex, type ReuseEntry } from './reuse-index';

/** How a planned block got its element. */
export type ReuseKind = 'hash' | 'prefix' | 'html' | 'new';

/** One block of a synchronisation plan with the element it will be shown by. */
export interface PlannedBlock {
  block: MountedBlock;
  element: Element;
  kind: ReuseKind;
  /** The previous block whose element is reused; absent for a new element. */
  prev?: MountedBlock;
}

/** What a synchronisation did. */
export interface SyncResult {
  ok: true;
  blocks: MountedBlock[];
  changedStartLines: number[];
  replacedCount: number;
  /** The mount's element children now, one per block. */
  elements: Element[];
}

/** Source lines before and after an edit, to tell whether two blocks with one content hash agree. */
export interface SourceLines {
  oldLines: readonly string[];
  newLines: readonly string[];
}

/** Renders one block to HTML. */
export type BlockRenderer = (node: AstNode) => string;

/** Whether an old block's element may show a new block with the same content hash. */
export type PrefixCheck = (prev: MountedBlock, next: MountedBlock) => boolean;

/** The blocks of an incremental parse matched to old elements or new ones, without touching the mount. */
export function planIncremental(
  mount: Element,
  root: AstNode,
  renderBlock: BlockRenderer,
  previous: readonly MountedBlock[],
  acceptPrefix: PrefixCheck,
  previousElements?: readonly Element[],
): PlannedBlock[] {
  const index = new ReuseIndex(mount, previous, previousElements);
  const plan: PlannedBlock[] = [];
  const blocks = fromAst(root);
  // A block that is still in the tree claims its own element by id later on.
  const live = new Set(blocks.map((b) => b.hash));
  for (const block of blocks) {
    if (block.hash) {
      let entry = index.takeHash(block.hash);
      let kind: ReuseKind = 'hash';
      if (!entry) {
        entry = index.takePrefix(block.hash, (e) => !live.has(e.prev.hash) && acceptPrefix(e.prev, block));
        kind = 'prefix';
      }
      if (entry) {
        plan.push(reused(entry, withRenderedHtml(block, entry.prev.renderedHtml), kind));
        continue;
      }
    }
    const planned = planRendered(mount, block, renderBlock(block.node), index);
    if (planned) plan.push(planned);
  }
  return plan;
}

/** The blocks of a full parse matched to old elements by identical HTML, without touching the mount. */
export function planFull(
  mount: Element,
  root: AstNode,
  renderBlock: BlockRenderer,
  previous: readonly MountedBlock[],
  previousElements?: readonly Element[],
): PlannedBlock[] {
  const index = new ReuseIndex(mount, previous, previousElements);
  const plan: PlannedBlock[] = [];
  for (const block of fromAst(root)) {
    const planned = planRendered(mount, block, renderBlock(block.node), index);
    if (planned) plan.push(planned);
  }
  return plan;
}

/** Puts a plan into the mount: new ids on reused elements, then the mount in the plan's order. */
export function applyPlan(
  mount: Element,
  plan: readonly PlannedBlock[],
  previousElements?: readonly Element[],
): SyncResult {
  const changedStartLines: number[] = [];
  let replacedCount = 0;
  for (const p of plan) {
    if (p.kind === 'new') {
      replacedCount += 1;
      changedStartLines.push(p.block.startLine);
      continue;
    }
    // A reused element carries its previous block's id, written here: no DOM read needed.
    if (p.block.hash && p.prev && p.prev.hash !== p.block.hash)
      p.element.setAttribute('data-hash', p.block.hash);
    if (p.prev && (p.prev.startLine !== p.block.startLine || p.prev.endLine !== p.block.endLine)) {
      changedStartLines.push(p.block.startLine);
    }
  }
  const elements = plan.map((p) => p.element);
  reorderMount(mount, elements, previousElements);
  return { ok: true, blocks: plan.map((p) => p.block), changedStartLines, replacedCount, elements };
}

/** Brings the mount to an incrementally parsed tree, reusing elements by id, content and HTML. */
export function syncDomIncremental(
  mount: Element,
  root: AstNode,
  transformer: { renderBlock(node: AstNode, root: AstNode): string },
  previous: readonly MountedBlock[],
  sources: SourceLines,
  previousElements?: readonly Element[],
): SyncResult {
  const render = (node: AstNode) => transformer.renderBlock(node, root);
  const plan = planIncremental(mount, root, render, previous, sameContent(sources), previousElements);
  return applyPlan(mount, plan, previousElements);
}

/** Brings the mount to a fully parsed tree, reusing the elements whose HTML did not change. */
export function syncDomFull(
  mount: Element,
  root: AstNode,
  renderBlock: BlockRenderer,
  previous: readonly MountedBlock[],
  previousElements?: readonly Element[],
): SyncResult {
  return applyPlan(mount, planFull(mount, root, renderBlock, previous, previousElements), previousElements);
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

function planRendered(
  mount: Element,
  block: MountedBlock,
  html: string,
  index: ReuseIndex,
): PlannedBlock | null {
  const stripped = stripDataHash(html);
  if (!stripped) return null;
  const entry = index.takeHtml(stripped);
  if (entry) return reused(entry, withRenderedHtml(block, stripped), 'html');
  const element = parseSingleRootHtml(mount.ownerDocument, html);
  if (!element) return null;
  if (block.hash) element.setAttribute('data-hash', block.hash);
  return { block: withRenderedHtml(block, stripped), element, kind: 'new' };
}

function reused(entry: ReuseEntry, block: MountedBlock, kind: ReuseKind): PlannedBlock {
  return { block, element: entry.element, kind, prev: entry.prev };
}

/**
 * The content hash joins lines without a separator, so "ab"+"c" and "abc" collide: only identical
 * source lines make the old element's text right, only the same kind of block makes its element
 * right (the line before decides whether a raw tag line is a block of HTML or a paragraph), and
 * only the same footnote numbers and slugs make the rest of it right.
 */
export function sameContent(sources: SourceLines): PrefixCheck {
  return (prev, next) =>
    prev.node.type === next.node.type &&
    sameSourceLines(prev, next, sources) &&
    blockMarks(prev.node) === blockMarks(next.node);
}

function sameSourceLines(prev: MountedBlock, next: MountedBlock, sources: SourceLines): boolean {
  const len = prev.endLine - prev.startLine;
  if (len !== next.endLine - next.startLine) return false;
  for (let i = 0; i < len; i++) {
    if (sources.oldLines[prev.startLine + i] !== sources.newLines[next.startLine + i]) return false;
  }
  return true;
}
