import type { AstNode } from './ast';
import { BlockParseEngine, type SlicePosition } from './block-engine';
import { InlineParseEngine } from './inline-engine';
import { ParserStore } from './parser-store';
import type { ParserRegistry } from './registry';
import { assignHeadingSlugs } from './slugs';
import { HEADING_SYNTAX_KEY } from './block/heading';

/** A fresh parse set: one store, one inline engine and one block engine over a registry. */
export interface ParseSet {
  store: ParserStore;
  inlineParser: InlineParseEngine;
  blockParser: BlockParseEngine;
}

/** Builds the parse set of one full or incremental parse. */
export function createParseSet(registry: ParserRegistry, position?: SlicePosition): ParseSet {
  const store = new ParserStore();
  const inlineParser = new InlineParseEngine(registry, store);
  const blockParser = new BlockParseEngine(registry, store, (text) => inlineParser.parse(text), position);
  return { store, inlineParser, blockParser };
}

/** Hands out the heading slugs of a finished tree with the registry's heading option. */
export function assignSlugsFor(registry: ParserRegistry, root: AstNode, store: ParserStore): void {
  const heading = registry.getBlockEntries().find((entry) => entry.parser.syntaxKey === HEADING_SYNTAX_KEY);
  assignHeadingSlugs(root, store, heading?.parser.getOptions().slug === true);
}
