import { isHiddenNode, listTopBlocks, type AstNode, type TopEntry } from '../markdown';

/** One visible top-level block as mounted in the preview, lines 0-based and end-exclusive. */
export interface MountedBlock {
  hash: string;
  startLine: number;
  endLine: number;
  type: string;
  node: AstNode;
  renderedHtml: string;
}

/** The visible top-level blocks of a tree, in document order, not yet rendered. */
export function fromAst(root: AstNode | null | undefined): MountedBlock[] {
  return listTopBlocks(root)
    .filter((e) => !isHiddenNode(e.node))
    .map(mountedBlockOf);
}

/** A top-level entry as a block to mount, not yet rendered. */
export function mountedBlockOf(e: TopEntry): MountedBlock {
  return {
    hash: e.hash,
    startLine: e.startLine,
    endLine: e.endLine,
    type: e.node.type,
    node: e.node,
    renderedHtml: '',
  };
}

/**
 * The HTML of a block whose element was brought to it part by part, not from its whole HTML:
 * it starts as no element's HTML does, so no rendering compares equal to it.
 */
export const PIECEWISE_HTML = '\u0000rendered part by part';

/** A copy of the block with the given rendered HTML. */
export function withRenderedHtml(block: MountedBlock, html: string): MountedBlock {
  return { ...block, renderedHtml: html };
}

/** The one element of an HTML text as a fresh element, or nothing when it has none or several. */
export function parseSingleRootHtml(doc: Document, html: string): Element | null {
  const template = doc.createElement('template');
  template.innerHTML = html.trim();
  const elements = template.content.children;
  if (elements.length !== 1) return null;
  // Moved out of the template rather than copied: one tree per block, not two.
  return doc.adoptNode(elements[0]);
}

const DATA_HASH = 'data-hash="';
const SPACE = /\s/;

/** The comparison form of a block's HTML: trimmed, every data-hash attribute removed. */
export function stripDataHash(html: string): string {
  const trimmed = html.trim();
  // Found by a native search, not a regular expression: that walked all of a 4 MB paragraph,
  // a tenth of a second on each key, for the one attribute on its opening tag.
  let at = trimmed.indexOf(DATA_HASH);
  if (at < 0) return trimmed;
  let out = '';
  let kept = 0;
  while (at >= 0) {
    // The attribute with the white space before it, never reaching into what was taken out.
    let start = at;
    while (start > kept && SPACE.test(trimmed[start - 1])) start--;
    const close = start < at ? trimmed.indexOf('"', at + DATA_HASH.length) : -1;
    if (close < 0) {
      at = trimmed.indexOf(DATA_HASH, at + 1);
      continue;
    }
    out += trimmed.slice(kept, start);
    kept = close + 1;
    at = trimmed.indexOf(DATA_HASH, kept);
  }
  return out + trimmed.slice(kept);
}

/** The content-hash part of a block id, "_" included; an id without one is its own prefix. */
export function contentHashPrefix(id: string): string {
  const i = id.indexOf('_');
  return i > 0 ? id.slice(0, i + 1) : id;
}
