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
): PlannedBlock[] {
  const index = new ReuseIndex(mount, previous);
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
): PlannedBlock[] {
  const index = new ReuseIndex(mount, previous);
  const plan: PlannedBlock[] = [];
  for (const block of fromAst(root)) {
    const planned = planRendered(mount, block, renderBlock(block.node), index);
    if (planned) plan.push(planned);
  }
  return plan;
}

/** Puts a plan into the mount: new ids on reused elements, then the mount in the plan's order. */
export function applyPlan(mount: Element, plan: readonly PlannedBlock[]): SyncResult {
  const changedStartLines: number[] = [];
  let replacedCount = 0;
  for (const p of plan) {
    if (p.kind === 'new') {
      replacedCount += 1;
      changedStartLines.push(p.block.startLine);
      continue;
    }
    if (p.block.hash && p.element.getAttribute('data-hash') !== p.block.hash) {
      p.element.setAttribute('data-hash', p.block.hash);
    }
    if (p.prev && (p.prev.startLine !== p.block.startLine || p.prev.endLine !== p.block.endLine)) {
      changedStartLines.push(p.block.startLine);
    }
  }
  reorderMount(
    mount,
    plan.map((p) => p.element),
  );
  return { ok: true, blocks: plan.map((p) => p.block), changedStartLines, replacedCount };
}

/** Brings the mount to an incrementally parsed tree, reusing elements by id, content and HTML. */
export function syncDomIncremental(
  mount: Element,
  root: AstNode,
  transformer: { renderBlock(node: AstNode, root: AstNode): string },
  previous: readonly MountedBlock[],
  sources: SourceLines,
): SyncResult {
  const render = (node: AstNode) => transformer.renderBlock(node, root);
  return applyPlan(mount, planIncremental(mount, root, render, previous, sameContent(sources)));
}

/** Brings the mount to a fully parsed tree, reusing the elements whose HTML did not change. */
export function syncDomFull(
  mount: Element,
  root: AstNode,
  renderBlock: BlockRenderer,
  previous: readonly MountedBlock[],
): SyncResult {
  return applyPlan(mount, planFull(mount, root, renderBlock, previous));
}

/** Makes the mount's element children exactly the list, moving elements rather than re-creating them. */
export function reorderMount(mount: Element, elements: readonly Element[]): void {
  const current = mount.children;
  if (current.length === elements.length && elements.every((el, i) => current[i] === el)) return;
  const keep = new Set(elements);
  for (const child of Array.from(current)) if (!keep.has(child)) child.remove();
  elements.forEach((el, i) => {
    const at = mount.children[i];
    if (at === el) return;
    if (at) mount.insertBefore(el, at);
    else mount.appendChild(el);
  });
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
 * source lines make the old element's text right, and only the same footnote numbers and slugs
 * make the rest of it right.
 */
export function sameContent(sources: SourceLines): PrefixCheck {
  return (prev, next) =>
    sameSourceLines(prev, next, sources) && blockMarks(prev.node) === blockMarks(next.node);
}

function sameSourceLines(prev: MountedBlock, next: MountedBlock, sources: SourceLines): boolean {
  const len = prev.endLine - prev.startLine;
  if (len !== next.endLine - next.startLine) return false;
  for (let i = 0; i < len; i++) {
    if (sources.oldLines[prev.startLine + i] !== sources.newLines[next.startLine + i]) return false;
  }
  return true;
}
