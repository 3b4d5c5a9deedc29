/** The Markdown engine's public API. */
export { createNode, isInvisible, BLANK_LINE, ROOT, type AstNode, type NodeProps } from './ast';
export { hash, hashCode, hashLines, randomString, contentHashOf } from './block-id';
export { ParserStore, type Finalizer } from './parser-store';
export {
  BlockParser,
  InlineParser,
  type BlockParseContext,
  type InlineParseContext,
  type InlineShape,
  type LexPart,
  type ParseResult,
  type ParserOptions,
  type PartedRendering,
  type StoreReader,
  type RenderAccumulator,
  type RenderContext,
  type RenderOptions,
  type SyntaxOptions,
} from './parser';
export {
  ParserRegistry,
  PARSER_TYPE_REQUIRED,
  type ParserRow,
  type ParserTable,
  type RegistryEntry,
} from './registry';
export { CORE_TABLES, defaultBlockParsers, defaultInlineParsers } from './tables';
export { BlockParseEngine, type SlicePosition } from './block-engine';
export { InlineParseEngine } from './inline-engine';
export { MAX_BLOCK_NESTING, MAX_INLINE_NESTING } from './limits';
export { MarkdownTransformer, type TransformerOptions } from './transformer';
export { createParseSet, type ParseSet } from './parse-set';
export { splitLines } from './split-lines';
export {
  INVALID_RANGE,
  NEXT_HASH_NOT_FOUND,
  PREV_HASH_NOT_FOUND,
  IncrementalParser,
  detectOp,
  findBlockIndexByHash,
  partitionAstByHash,
  sumChildrenLineLength,
  type HashRange,
  type IncrementalOp,
  type IncrementalResult,
} from './incremental/incremental-parser';
export * from './columns';
export { isLazyContinuation, lastLeafBlock, withContainer } from './lazy';
export {
  slugify,
  uniqueSlug,
  assignHeadingSlugs,
  SlugBaseCache,
  headingNodeTypes,
  ATX_SLUGS,
  STORE_CONTENT_KEY,
} from './slugs';
export { renderHeading } from './block/heading';
export { isThematicBreak } from './block/thematic-break';
export { setextUnderlineLevel } from './block/setext-heading';
export { parseAtxLine } from './block/atx-heading';
export { stripQuoteMarker, isQuoteLine } from './block/blockquote';
export * from './common/text';
export * from './common/url';
export {
  EDIT_REFUSED,
  EditChecks,
  headingPairs,
  partedRenderingOf,
  type Edit,
  type EditDecision,
  type EditParsers,
  type SliceEdit,
} from './incremental/edit-checks';
export { blockMarks, type InlineParsers } from './incremental/block-marks';
export type { LineRange } from './incremental/line-arithmetic';
export type { LineChange, LineView } from './incremental/line-change';
export { blockIdOf, isHiddenNode, listTopBlocks, topBlocksOf, type TopEntry } from './incremental/top-blocks';
export { spliceList, TopMarks } from './incremental/top-marks';
export { REF_PREFIX } from './inline/link-reference';
export { DOCUMENT_CLASS, documentScopeClass } from './html/document-class';
export { sanitizeHtml, writeStartTag } from './html/sanitize';
export { tokenizeHtml } from './html/tokenizer';
