import { createNode } from '../../markdown/ast';
import { STORE_CONTENT_KEY } from '../../markdown/slugs';
import { BlockParser, type BlockParseContext, type ParseResult } from '../../markdown/parser';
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

  override render(): string {
    return '';
  }
}
