import { createNode, type AstNode } from '../../markdown/ast';
import { STORE_CONTENT_KEY } from '../../markdown/slugs';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type StoreReader,
} from '../../markdown/parser';
import { parseFootnoteDefLine, scanFootnoteDef } from './footnote-def-line';
import { ensureFootnoteFinalizer } from './footnote-finalizer';
import { FOOTNOTE_DEF_TYPE, footnoteKey } from './footnote-keys';

/** "[^id]: note": stores the note's blocks and renders nothing where it stands. */
export class FootnoteDefParser extends BlockParser {
  constructor() {
    // A definition line never interrupts a paragraph.
    super(FOOTNOTE_DEF_TYPE, false);
  }

  override openingChars(): string {
    return '[';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return parseFootnoteDefLine(lines[index]) !== null;
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const block = scanFootnoteDef(lines, index);
    if (!block) return null;
    ensureFootnoteFinalizer(ctx.store);
    const key = footnoteKey(block.id);
    // The first definition of an id wins; later ones are parsed as definitions but ignored.
    const props: Record<string, unknown> = { invisible: true, globalEffect: true };
    if (!ctx.store.has(key)) {
      ctx.store.set(key, ctx.parseBlocks(block.lines));
      // Headings of the note get their slugs at the definition's place in document order.
      props[STORE_CONTENT_KEY] = key;
    }
    const node = createNode(FOOTNOTE_DEF_TYPE, block.nextIndex - index, undefined, undefined, props);
    return { node, nextIndex: block.nextIndex };
  }

  // Followed only when it holds its label's note (the first definition of it) and the note holds
  // no definition of its own.
  override definedKey(
    node: AstNode,
    lineAt: (index: number) => string,
    start: number,
    store: StoreReader,
  ): string | null {
    const label = parseFootnoteDefLine(lineAt(start))?.id;
    if (label === undefined) return null;
    const key = footnoteKey(label);
    if (node.props?.[STORE_CONTENT_KEY] !== key) return null;
    const note = store.get(key);
    return Array.isArray(note) && !holdsDefinition(note as AstNode[]) ? key : null;
  }

  override keyDefinedAt(lines: readonly string[], index: number): string | null {
    const note = parseFootnoteDefLine(lines[index]);
    return note ? footnoteKey(note.id) : null;
  }

  // A later definition of a label does not hold the note, but could take it over.
  override mayDefine(firstLine: string, keys: ReadonlySet<string>): boolean {
    const label = parseFootnoteDefLine(firstLine)?.id;
    return label === undefined || keys.has(footnoteKey(label));
  }

  override render(): string {
    return '';
  }
}

function holdsDefinition(nodes: readonly AstNode[] | undefined): boolean {
  return (nodes ?? []).some(
    (n) => n.props?.globalEffect === true || n.type === FOOTNOTE_DEF_TYPE || holdsDefinition(n.children),
  );
}
