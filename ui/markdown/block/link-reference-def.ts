import { createNode, type AstNode } from '../ast';
import { isBlankLine, normalizeLabel, skipSpaces } from '../common/text';
import { BlockParser, type BlockParseContext, type ParseResult } from '../parser';
import { scanLabelEnd } from '../inline/link-brackets';
import {
  normalizeLinkDestination,
  normalizeLinkTitle,
  scanAngleDestination,
  scanLinkTitle,
  scanRawDestination,
  TITLE_CLOSERS,
} from '../inline/link-destination';
import { REF_PREFIX, type LinkReference } from '../inline/link-reference';
import { lineBeforeStrongBreaks } from './previous-line';
import { setextUnderlineLevel } from './setext-heading';
import { isThematicBreak } from './thematic-break';

/** A definition found over some lines, and the index of the line after it. */
export interface ScannedDefinition {
  reference: LinkReference;
  nextIndex: number;
}

const LABEL_START = /^ {0,3}\[/;
const BLOCK_LIKE = [/^#{1,6}(?:[ \t]|$)/, /^>/, /^(?:`{3}|~{3})/, /^[-*+][ \t]/, /^\d+\.[ \t]/];

/** Whether a line begins "[label]:" after up to three spaces. */
export function startsDefinitionLabel(line: string): boolean {
  const open = LABEL_START.exec(line);
  if (!open) return false;
  const end = scanLabelEnd(line, open[0].length);
  if (end < 0) return false;
  let j = end + 1;
  while (line[j] === ' ' || line[j] === '\t') j++;
  return line[j] === ':';
}

/** Whether a definition may begin on the line after this one although it is not blank. */
export function allowsDefinitionAfter(line: string): boolean {
  if (startsDefinitionLabel(line)) return false;
  if (line.startsWith(' ') || line.startsWith('\t')) return true;
  const first = line.trimStart()[0];
  return first === '<' || first === '/';
}

/** Whether a definition may begin at line t. */
export function canDefinitionStart(lines: readonly string[], t: number, ctx: BlockParseContext): boolean {
  const previous = ctx.previousLine(lines, t);
  if (previous === undefined || isBlankLine(previous)) return true;
  // The line tests come first: asking the strong-breaking parsers about the line costs more.
  return (
    startsDefinitionLabel(previous) ||
    allowsDefinitionAfter(previous) ||
    lineBeforeStrongBreaks(ctx, lines, t)
  );
}

/** Whether a line begins like a block that ends a definition's lines. */
export function startsBlockLike(line: string): boolean {
  const rest = line.trimStart();
  if (rest === '') return false;
  if (BLOCK_LIKE.some((pattern) => pattern.test(rest))) return true;
  return isThematicBreak(rest) || setextUnderlineLevel(rest) > 0;
}

/** The longest definition over lines from t, or null. */
export function scanDefinitionLines(lines: readonly string[], t: number): ScannedDefinition | null {
  const open = LABEL_START.exec(lines[t]);
  if (!open) return null;
  let best: ScannedDefinition | null = null;
  // The label is scanned once over the lines as they are added: when a prefix's label holds a
  // "[", is empty or has no ":" right after it, every longer prefix fails the same way.
  let labelAt = -1;
  let id = '';
  let text = '';
  // The closer of a title the lines so far leave open: a line without it leaves it open still.
  let openTitle: string | null = null;
  for (let i = t; i < lines.length; i++) {
    const line = lines[i];
    if (isBlankLine(line)) break;
    if (i > t && (startsDefinitionLabel(line) || startsBlockLike(line))) break;
    if (labelAt >= 0) {
      text = `${text}\n${line}`;
      if (openTitle !== null && !line.includes(openTitle)) {
        if (best) break;
        continue;
      }
    } else {
      // scanLabelEnd over the joined lines, read a line at a time (a backslash ending a line
      // passes only the line feed): the joined text is made once the label has closed.
      let j = i === t ? open[0].length : 0;
      for (; j < line.length; j++) {
        const ch = line[j];
        if (ch === '\\') j++;
        else if (ch === '[') return null;
        else if (ch === ']') break;
      }
      if (j >= line.length) continue;
      text = lines.slice(t, i + 1).join('\n');
      labelAt = text.length - line.length + j;
      id = normalizeLabel(text.slice(open[0].length, labelAt));
      if (text[labelAt + 1] !== ':' || id === '') return null;
    }
    const found = definitionAfterLabel(text, labelAt, id);
    openTitle = typeof found === 'string' ? found : null;
    const reference = typeof found === 'string' ? null : found;
    if (reference) best = { reference, nextIndex: i + 1 };
    else if (best) break;
  }
  return best;
}

/** A definition "[label]: destination title" filling the whole text, or null. */
export function parseLinkReferenceDefinition(text: string): LinkReference | null {
  const open = LABEL_START.exec(text);
  if (!open) return null;
  const labelEnd = scanLabelEnd(text, open[0].length);
  if (labelEnd < 0) return null;
  const id = normalizeLabel(text.slice(open[0].length, labelEnd));
  if (id === '' || text[labelEnd + 1] !== ':') return null;
  return parseDefinitionAfterLabel(text, labelEnd, id);
}

// The rest of a definition after its label's "]" at labelEnd and the ":" after it.
function parseDefinitionAfterLabel(text: string, labelEnd: number, id: string): LinkReference | null {
  const found = definitionAfterLabel(text, labelEnd, id);
  return typeof found === 'string' ? null : found;
}

// The same, or the closer of a title that is all that keeps the text from being one: the title
// opened and did not close.
function definitionAfterLabel(text: string, labelEnd: number, id: string): LinkReference | string | null {
  let i = skipSpaces(text, labelEnd + 2, true);
  if (i >= text.length) return null;
  const angle = text[i] === '<';
  const destination = angle ? scanAngleDestination(text, i) : scanRawDestination(text, i);
  if (!destination) return null;
  i = skipSpaces(text, destination.next, true);
  let title = '';
  const scanned = scanLinkTitle(text, i);
  if (scanned) {
    if (angle && i === destination.next) return null;
    if (!scanned.closed) return TITLE_CLOSERS[text[i]];
    if (/\n[ \t]*\n/.test(scanned.title)) return null;
    title = scanned.title;
    i = scanned.next;
  }
  i = skipSpaces(text, i, true, Infinity);
  if (i < text.length) return null;
  return { id, href: normalizeLinkDestination(destination.href), title: normalizeLinkTitle(title) };
}

/** Link reference definitions: stored for the whole parse, rendered as nothing. */
export class LinkReferenceDefParser extends BlockParser {
  // The engine asks canOpenAt and then parse at one line: the scan of the line asked last is
  // kept, by list, length (a container may push lines onto a list it handed in) and index.
  private scanLines: readonly string[] | null = null;
  private scanLength = 0;
  private scanIndex = -1;
  private scanned: ScannedDefinition | null = null;
  // The engine's parse follows its yes from canOpenAt at the same line: that yes is not worked out
  // twice. Away from a list's first line the answer depends on the lines alone.
  private openedCtx: BlockParseContext | null = null;

  constructor() {
    super('linkReferenceDef', false);
  }

  private scanAt(lines: readonly string[], index: number): ScannedDefinition | null {
    if (lines !== this.scanLines || lines.length !== this.scanLength || index !== this.scanIndex) {
      this.scanLines = lines;
      this.scanLength = lines.length;
      this.scanIndex = index;
      this.scanned = scanDefinitionLines(lines, index);
    }
    return this.scanned;
  }

  override openingChars(): string {
    return '[';
  }

  override canOpenAt(lines: readonly string[], index: number, ctx: BlockParseContext): boolean {
    this.openedCtx = null;
    const opens =
      LABEL_START.test(lines[index]) &&
      canDefinitionStart(lines, index, ctx) &&
      this.scanAt(lines, index) !== null;
    if (opens && index > 0) this.openedCtx = ctx;
    return opens;
  }

  private openedAt(lines: readonly string[], index: number, ctx: BlockParseContext): boolean {
    return (
      this.openedCtx === ctx &&
      lines === this.scanLines &&
      lines.length === this.scanLength &&
      index === this.scanIndex
    );
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    if (
      !this.openedAt(lines, index, ctx) &&
      (!LABEL_START.test(lines[index]) || !canDefinitionStart(lines, index, ctx))
    ) {
      return null;
    }
    const found = this.scanAt(lines, index);
    if (!found) return null;
    const key = REF_PREFIX + found.reference.id;
    const store = ctx.store;
    // The first definition of a label wins.
    if (!store.has(key)) store.set(key, found.reference);
    const node = createNode('linkReferenceDef', found.nextIndex - index, undefined, undefined, {
      invisible: true,
      globalEffect: true,
    });
    return { node, nextIndex: found.nextIndex };
  }

  // Followed only when its lines are one definition and nothing else.
  override definedKey(node: AstNode, lineAt: (index: number) => string, start: number): string | null {
    const lines = Array.from({ length: node.length > 0 ? node.length : 0 }, (_, k) => lineAt(start + k));
    const found = scanDefinitionLines(lines, 0);
    return found && found.nextIndex === lines.length ? REF_PREFIX + found.reference.id : null;
  }

  override keyDefinedAt(lines: readonly string[], index: number): string | null {
    if (!lines[index].trimStart().startsWith('[')) return null;
    const found = scanDefinitionLines(lines, index);
    return found ? REF_PREFIX + found.reference.id : null;
  }
}
