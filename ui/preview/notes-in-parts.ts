import type { AstNode, PartedRendering, RenderContext } from '../markdown';
import { parseSingleRootHtml, stripDataHash } from './mounted-block';

/** How many notes one step renders and reads into elements. */
const NOTES_STEP = 256;
/** An empty part, two of which show what a join puts before, between and after its parts. */
const PROBE_PART = '<li></li>';

/** A block rendered in parts, its parts already read into nodes. */
export interface PartsBuilt {
  node: AstNode;
  /** The block's HTML with no part in it, of which its element is made. */
  shell: string;
  /** The whole block's HTML without data-hash attributes, as a full render records it. */
  stripped: string;
  /** The parts, and the HTML of each with and without data-hash attributes. */
  items: readonly unknown[];
  partHtml: string[];
  partStripped: string[];
  /** The children of the block's list, as the whole block's HTML reads: parts and the text between. */
  nodes: Node[];
}

/**
 * Renders the parts of NODE and reads them into nodes, NOTES_STEP parts a step: at once, the
 * HTML of fifty thousand notes and its reading held the page for seconds. Null when a part does
 * not read back as it was written (markup the parser mends may take in what follows it), or
 * when the join puts more than white space around its parts or more than what stands between
 * two: then only a reading of the whole shows the block as a full render does.
 */
export function* partsBuiltInSteps(
  doc: Document,
  node: AstNode,
  parts: PartedRendering,
  items: readonly unknown[],
  ctx: RenderContext,
  step = NOTES_STEP,
): Generator<void, PartsBuilt | null, void> {
  const gaps = joinGaps(doc, parts);
  if (!gaps || items.length === 0) return null;
  const html: string[] = [];
  const stripped: string[] = [];
  // The stripped parts joined a step's parts at a time: one join of them all held the page too.
  const strippedChunks: string[] = [];
  const nodes: Node[] = [];
  for (let from = 0; from < items.length; from += step) {
    const to = Math.min(items.length, from + step);
    for (let i = from; i < to; i++) {
      html.push(parts.renderPart(ctx, items[i]));
      stripped.push(stripDataHash(html[i]));
    }
    strippedChunks.push(stripped.slice(from, to).join(gaps.between));
    const chunk = html.slice(from, to).join(gaps.between);
    const list = parseSingleRootHtml(doc, `<${gaps.tag}>${chunk}</${gaps.tag}>`);
    if (!list || list.innerHTML !== chunk) return null;
    const gap = from === 0 ? gaps.before : gaps.between;
    if (gap !== '') nodes.push(doc.createTextNode(gap));
    for (const child of Array.from(list.childNodes)) nodes.push(child);
    yield;
  }
  if (gaps.after !== '') nodes.push(doc.createTextNode(gaps.after));
  const whole = parts.join(strippedChunks);
  return {
    node,
    shell: parts.join([]),
    stripped: whole,
    items,
    partHtml: html,
    partStripped: partsIn(whole, stripped),
    nodes,
  };
}

/**
 * PARTS as slices of JOINED, the block's HTML they were joined into, when each stands there after
 * the one before with the same text between: the block's HTML and its parts' are then one text
 * in memory, not two (a long notes list's is a megabyte). PARTS themselves when they do not.
 */
export function partsIn(joined: string, parts: readonly string[]): string[] {
  if (parts.length === 0) return [];
  const first = joined.indexOf(parts[0]);
  const second = parts.length > 1 ? joined.indexOf(parts[1], first + parts[0].length) : -1;
  if (first < 0 || (parts.length > 1 && second < 0)) return parts.slice();
  const gap = parts.length > 1 ? second - first - parts[0].length : 0;
  const out: string[] = [];
  for (let i = 0, at = first; i < parts.length; i++) {
    const part = parts[i];
    if (!joined.startsWith(part, at)) return parts.slice();
    out.push(joined.slice(at, at + part.length));
    at += part.length + gap;
  }
  return out;
}

// The list's tag and the white space a join puts before, between and after its parts.
function joinGaps(
  doc: Document,
  parts: PartedRendering,
): { tag: string; before: string; between: string; after: string } | null {
  const probe = parseSingleRootHtml(doc, parts.join([PROBE_PART, PROBE_PART]));
  const list = probe && parts.listOf(probe);
  if (!list) return null;
  const gaps: string[] = [''];
  let elements = 0;
  for (const child of Array.from(list.childNodes)) {
    if (child.nodeType === child.ELEMENT_NODE) {
      elements++;
      gaps.push('');
    } else if (child.nodeType === child.TEXT_NODE && /^\s*$/.test(child.textContent ?? '')) {
      gaps[gaps.length - 1] += child.textContent;
    } else return null;
  }
  if (elements !== 2) return null;
  // Parts joined beforehand by what comes between two join as the parts would.
  if (parts.join([PROBE_PART + gaps[1] + PROBE_PART]) !== parts.join([PROBE_PART, PROBE_PART])) return null;
  return { tag: list.localName, before: gaps[0], between: gaps[1], after: gaps[2] };
}
