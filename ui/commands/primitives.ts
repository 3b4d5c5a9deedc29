import { type ChangeSpec, EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { isFrontMatterFence } from '../dialect/front-matter/front-matter-keys';

/** The line that holds the main selection's head; `to` excludes the line feed, `number` counts from 1. */
export interface LineInfo {
  from: number;
  to: number;
  text: string;
  number: number;
}

/** The line of the main selection's head. */
export function currentLine(view: EditorView): LineInfo {
  const line = view.state.doc.lineAt(view.state.selection.main.head);
  return { from: line.from, to: line.to, text: line.text, number: line.number };
}

/** Replaces the main selection by `text`, optionally selecting `selFrom`..`selTo` of it. */
export function replaceMainSelection(view: EditorView, text: string, selFrom?: number, selTo?: number): void {
  const { from, to } = view.state.selection.main;
  view.dispatch({
    changes: { from, to, insert: text },
    selection:
      selFrom === undefined ? undefined : EditorSelection.single(from + selFrom, from + (selTo ?? selFrom)),
    scrollIntoView: true,
  });
}

/** The line feed a block needs in front of it to start a line of its own at the main selection. */
export function blockLead(view: EditorView): string {
  const { from, empty } = view.state.selection.main;
  const line = view.state.doc.lineAt(from);
  if (empty) return line.text.trim() === '' ? '' : '\n';
  return from > line.from ? '\n' : '';
}

/**
 * The text of the line that will stand right above a block inserted with `lead` at the main
 * selection; a block whose first line could underline it (a setext heading) needs a blank line.
 */
export function lineAboveBlock(view: EditorView, lead: string): string {
  const { doc } = view.state;
  const { from } = view.state.selection.main;
  const line = doc.lineAt(from);
  if (lead !== '' || from > line.from) return doc.sliceString(line.from, from);
  return line.number > 1 ? doc.line(line.number - 1).text : '';
}

/** The lead of a block that must not follow a text line directly (a rule, a definition): a blank line between. */
export function separatedBlockLead(view: EditorView): string {
  const lead = blockLead(view);
  return lineAboveBlock(view, lead).trim() === '' ? lead : lead + '\n';
}

/** Puts `block` on a line of its own at the main selection (replacing a non-empty selection). */
export function insertBlock(view: EditorView, block: string, selFrom?: number, selTo?: number): void {
  const lead = blockLead(view);
  replaceMainSelection(
    view,
    lead + block,
    selFrom === undefined ? undefined : lead.length + selFrom,
    selTo === undefined ? undefined : lead.length + selTo,
  );
}

/** Wraps the selection in the markers, or inserts the placeholder between them and selects it. */
export function wrapSelection(view: EditorView, before: string, after: string, placeholder = ''): void {
  const { from, to, empty } = view.state.selection.main;
  const inner = empty ? placeholder : view.state.sliceDoc(from, to);
  view.dispatch({
    changes: { from, to, insert: before + inner + after },
    selection: EditorSelection.single(from + before.length, from + before.length + inner.length),
    scrollIntoView: true,
  });
}

/** Whether `text` starts with `before`, ends with `after` and holds both without overlap. */
export function isWrapped(text: string, before: string, after: string): boolean {
  return text.length >= before.length + after.length && text.startsWith(before) && text.endsWith(after);
}

function unwrapped(text: string, before: string, after: string): string {
  return text.slice(before.length, text.length - after.length);
}

/** Unwraps a selection that starts and ends with the markers, else wraps it. */
export function toggleWrap(view: EditorView, before: string, after: string, placeholder = ''): void {
  const { from, to, empty } = view.state.selection.main;
  const text = view.state.sliceDoc(from, to);
  if (empty || !isWrapped(text, before, after)) {
    wrapSelection(view, before, after, placeholder);
    return;
  }
  const inner = unwrapped(text, before, after);
  view.dispatch({
    changes: { from, to, insert: inner },
    selection: EditorSelection.single(from, from + inner.length),
    scrollIntoView: true,
  });
}

/** `toggleWrap` decided line by line over a selection of several lines. */
export function toggleWrapPerLine(view: EditorView, before: string, after: string, placeholder = ''): void {
  const { doc } = view.state;
  const { from, to } = view.state.selection.main;
  const first = doc.lineAt(from);
  const last = doc.lineAt(to);
  if (first.number === last.number) {
    toggleWrap(view, before, after, placeholder);
    return;
  }
  const changes: ChangeSpec[] = [];
  for (let n = first.number; n <= last.number; n++) {
    const line = doc.line(n);
    const partFrom = Math.max(line.from, from);
    const partTo = Math.min(line.to, to);
    if (partFrom >= partTo) continue;
    const part = doc.sliceString(partFrom, partTo);
    const insert = isWrapped(part, before, after) ? unwrapped(part, before, after) : before + part + after;
    // One replacement per part: an insertion at the selection's start would push the start behind
    // the marker, a replacement keeps it in front.
    changes.push({ from: partFrom, to: partTo, insert });
  }
  if (changes.length === 0) return;
  view.dispatch({ changes, scrollIntoView: true });
}

const HEADING_MARKER = /^#{1,6}\s+/;

/** Sets `prefix` in front of the cursor line, replacing a heading marker; the cursor keeps its place. */
export function setLinePrefix(view: EditorView, prefix: string): true {
  const line = currentLine(view);
  const head = view.state.selection.main.head;
  const m = HEADING_MARKER.exec(line.text)?.[0].length ?? 0;
  const offset = Math.max(0, head - line.from - m);
  view.dispatch({
    changes: { from: line.from, to: line.to, insert: prefix + line.text.slice(m) },
    selection: EditorSelection.cursor(line.from + prefix.length + offset),
    scrollIntoView: true,
  });
  return true;
}

/** The front matter at the top of `text` as the preview reads its fences: its YAML and where it ends. */
export function findFrontmatter(text: string): { yaml: string; to: number } | null {
  const lines = text.split('\n');
  if (lines.length < 3 || !isFrontMatterFence(lines[0]!)) return null;
  // The closing fence stands on the third line or later: "---" twice in a row holds nothing.
  let offset = lines[0]!.length + 1 + lines[1]!.length + 1;
  for (let i = 2; i < lines.length; i++) {
    if (isFrontMatterFence(lines[i]!)) {
      let to = Math.min(text.length, offset + lines[i]!.length);
      while (text[to] === '\n') to++;
      return { yaml: lines.slice(1, i).join('\n'), to };
    }
    offset += lines[i]!.length + 1;
  }
  return null;
}

/** Replaces the front matter (or inserts `block` at the top) and puts the cursor at 0. */
export function replaceFrontmatter(view: EditorView, block: string): void {
  const found = findFrontmatter(view.state.doc.toString());
  const changes = found
    ? { from: 0, to: found.to, insert: block.endsWith('\n') ? block : block + '\n' }
    : { from: 0, insert: block.endsWith('\n\n') ? block : block + '\n\n' };
  view.dispatch({ changes, selection: EditorSelection.cursor(0), scrollIntoView: true });
}
