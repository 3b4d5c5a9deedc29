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
  const open = `<${gaps.tag}>`;
  const close = `</${gaps.tag}>`;
  for (let from = 0; from < items.length; from += step) {
    const to = Math.min(items.length, from + step);
    for (let i = from; i < to; i++) {
      html.push(parts.renderPart(ctx, items[i]));
      stripped.push(stripDataHash(html[i]));
    }
    strippedChunks.push(stripped.slice(from, to).join(gaps.between));
    // The list's tags go into the join: the chunk joined and then wrapped was a second copy of it.
    const pieces = html.slice(from, to);
    pieces[0] = open + pieces[0];
    pieces[pieces.length - 1] += close;
    const wrapped = pieces.join(gaps.between);
    const list = parseSingleRootHtml(doc, wrapped);
    if (!list || list.innerHTML !== wrapped.slice(open.length, wrapped.length - close.length)) return null;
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
    partStripped: partsIn(whole, stripped, { texts: strippedChunks, step, between: gaps.between }),
    nodes,
  };
}

/** Parts joined STEP at a time by BETWEEN, before those texts were joined into a block's HTML. */
export interface PartChunks {
  texts: readonly string[];
  step: number;
  between: string;
}

/**
 * PARTS as slices of JOINED, the block's HTML they were joined into, when each stands there after
 * the one before with the same text between: the block's HTML and its parts' are then one text
 * in memory, not two (a long notes list's is a megabyte). PARTS themselves when they do not.
 * With CHUNKS it is the chunks that are looked for: a part compared is read into a copy of its
 * own first, which for a part made of pieces is the copy that slicing saves.
 */
export function partsIn(joined: string, parts: readonly string[], chunks?: PartChunks): string[] {
  if (!chunks) {
    const places = placesIn(joined, parts);
    return places ? parts.map((part, i) => joined.slice(places[i], places[i] + part.length)) : parts.slice();
  }
  const places = placesIn(joined, chunks.texts);
  if (!places) return parts.slice();
  const out: string[] = [];
  for (let c = 0; c < places.length; c++) {
    const to = Math.min(parts.length, (c + 1) * chunks.step);
    for (let i = c * chunks.step, at = places[c]; i < to; i++) {
      out.push(joined.slice(at, at + parts[i].length));
      at += parts[i].length + chunks.between.length;
    }
  }
  return out.length === parts.length ? out : parts.slice();
}

// Where each of TEXTS starts in JOINED, one after the other with the same text between; null
// when they do not stand so.
function placesIn(joined: string, texts: readonly string[]): number[] | null {
  if (texts.length === 0) return [];
  const first = joined.indexOf(texts[0]);
  const second = texts.length > 1 ? joined.indexOf(texts[1], first + texts[0].length) : -1;
  if (first < 0 || (texts.length > 1 && second < 0)) return null;
  const gap = texts.length > 1 ? second - first - texts[0].length : 0;
  const places: number[] = [];
  for (let i = 0, at = first; i < texts.length; i++) {
    if (!joined.startsWith(texts[i], at)) return null;
    places.push(at);
    at += texts[i].length + gap;
  }
  return places;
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
