import type { AstNode } from './ast';
import { BlockParseEngine, type SlicePosition } from './block-engine';
import { InlineParseEngine } from './inline-engine';
import { ParserStore } from './parser-store';
import type { ParserRegistry } from './registry';
import { assignHeadingSlugs, type SlugBaseCache } from './slugs';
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
  const blockParser = new BlockParseEngine(
    registry,
    store,
    (text) => inlineParser.parse(text),
    position,
    (text, step, into) => inlineParser.parseSteps(text, step, into),
  );
  return { store, inlineParser, blockParser };
}

/** Whether the registry's heading parser hands out slugs. */
export function slugsOn(registry: ParserRegistry): boolean {
  const heading = registry.getBlockEntries().find((entry) => entry.parser.syntaxKey === HEADING_SYNTAX_KEY);
  return heading?.parser.getOptions().slug === true;
}

/**
 * Hands out the heading slugs of a finished tree with the registry's heading option; gives the
 * child indexes of the top-level blocks outside the fresh ones whose headings got another slug.
 */
export function assignSlugsFor(
  registry: ParserRegistry,
  root: AstNode,
  store: ParserStore,
  fresh?: ReadonlySet<AstNode>,
  bases?: SlugBaseCache,
): number[] {
  return assignHeadingSlugs(root, store, slugsOn(registry), fresh, bases);
}
