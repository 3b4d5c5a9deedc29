import {
  blockIdOf,
  isHiddenNode,
  isUnicodeWhitespace,
  topBlocksOf,
  type AstNode,
  type TopEntry,
} from '../markdown';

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
  return Array.from(blocksOfAst(root));
}

/** `fromAst` one block at a time: the list of a long document's blocks took a third of a second in WebKit. */
export function blocksOfAst(root: AstNode | null | undefined): Generator<MountedBlock, void, void> {
  return topBlocksOf(root, visibleBlockOf);
}

// Made straight from the child: an entry made first for every child, blank lines included, was
// garbage of each render of a long document.
function visibleBlockOf(node: AstNode, startLine: number, endLine: number): MountedBlock | null {
  return isHiddenNode(node) ? null : unrenderedBlock(node, blockIdOf(node), startLine, endLine);
}

/** A top-level entry as a block to mount, not yet rendered. */
export function mountedBlockOf(e: TopEntry): MountedBlock {
  return unrenderedBlock(e.node, e.hash, e.startLine, e.endLine);
}

function unrenderedBlock(node: AstNode, hash: string, startLine: number, endLine: number): MountedBlock {
  return { hash, startLine, endLine, type: node.type, node, renderedHtml: '' };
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

// One template per document reads every block's HTML: a template of its own per block, with its
// content and their wrappers, was garbage left for a collection, twenty thousand of them as a
// long document opened.
const readers = new WeakMap<Document, HTMLTemplateElement>();

/** The one element of an HTML text as a fresh element, or nothing when it has none or several. */
export function parseSingleRootHtml(doc: Document, html: string): Element | null {
  let template = readers.get(doc);
  if (!template) {
    template = doc.createElement('template');
    readers.set(doc, template);
  }
  template.innerHTML = html.trim();
  const content = template.content;
  const first = content.firstElementChild;
  if (!first || first !== content.lastElementChild) {
    content.replaceChildren();
    return null;
  }
  // Moved out of the template rather than copied: one tree per block, not two.
  const element = doc.adoptNode(first);
  // What stood around it (white space, comments) goes with the next text.
  if (content.firstChild) content.replaceChildren();
  return element;
}

const DATA_HASH = 'data-hash="';

/**
 * The comparison form of a block's HTML: trimmed, every data-hash attribute removed with the white
 * space before it (what `/\s+data-hash="[^"]*"/g` matches). Found by a search for the attribute, not
 * by the expression: tried at every white space, it took half a second in WebKit for 50,000 notes.
 */
export function stripDataHash(html: string): string {
  const text = html.trim();
  // Joined at the end, not added up: a sum of slices is a string of pieces that holds on to the
  // whole HTML, attributes and all, as long as the block is kept (until something reads it flat).
  const pieces: string[] = [];
  // Up to KEPT the text is copied out or dropped.
  let kept = 0;
  for (let at = text.indexOf(DATA_HASH); at >= 0;) {
    let start = at;
    while (start > kept && isUnicodeWhitespace(text[start - 1])) start--;
    const close = text.indexOf('"', at + DATA_HASH.length);
    // Without a closing quote here, none stands after a later one either.
    if (close < 0) break;
    if (start === at) {
      at = text.indexOf(DATA_HASH, at + 1);
      continue;
    }
    pieces.push(text.slice(kept, start));
    kept = close + 1;
    at = text.indexOf(DATA_HASH, kept);
  }
  if (kept === 0) return text;
  pieces.push(text.slice(kept));
  return pieces.join('');
}

/** The content-hash part of a block id, "_" included; an id without one is its own prefix. */
export function contentHashPrefix(id: string): string {
  const i = id.indexOf('_');
  return i > 0 ? id.slice(0, i + 1) : id;
}
