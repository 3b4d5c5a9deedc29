import type { BlockParser, InlineParser } from './parser';
import type { ParserRow, ParserTable } from './registry';
import { AutolinkParser } from './inline/autolink';
import { BreakParser } from './inline/break';
import { CodeSpanParser } from './inline/code-span';
import { EmphasisParser } from './inline/emphasis';
import { EntityParser } from './inline/entity';
import { StrikethroughParser } from './inline/strikethrough';
import { StrongParser } from './inline/strong';
import { TextParser } from './inline/text';
import { AtxHeadingParser } from './block/atx-heading';
import { BlockquoteParser } from './block/blockquote';
import { ParagraphParser } from './block/paragraph';
import { SetextHeadingParser } from './block/setext-heading';
import { HrParser } from './block/thematic-break';
import { GfmCodeParser } from './block/code';
import { HtmlBlockParser } from './block/html-block';
import { IndentedCodeParser } from './block/indented-code';
import { ListParser } from './block/list';
import { TableParser } from './block/table';
import { HighlightParser } from './inline/highlight';
import { HtmlAttrsParser } from './inline/html-attrs';
import { HtmlInlineParser } from './inline/html-inline';
import { ImageParser } from './inline/image';
import { LinkParser } from './inline/link';
import { LinkReferenceValueParser } from './inline/link-reference-value';
import { LinkReferenceDefParser } from './block/link-reference-def';
import { BadgeParser } from '../dialect/inline/badge';
import { EmojiParser } from '../dialect/inline/emoji';
import { InlineCommentParser } from '../dialect/inline/inline-comment';
import { SubParser } from '../dialect/inline/sub';
import { SupParser } from '../dialect/inline/sup';
import { SpoilerParser } from '../dialect/inline/spoiler';
import { MediaParser } from '../dialect/media/media';
import { MediaEmbedParser } from '../dialect/media/media-embed';
import { IframeEmbedParser } from '../dialect/media/iframe-embed';
import { MathBlockParser } from '../dialect/math/math-block';
import { MathInlineParser } from '../dialect/math/math-inline';

/** The core inline parsers by priority. */
export const defaultInlineParsers: readonly ParserRow<InlineParser>[] = [
  { priority: 900, create: () => new StrikethroughParser() },
  { priority: 890, create: () => new CodeSpanParser() },
  { priority: 800, create: () => new BreakParser() },
  { priority: 600, create: () => new EntityParser() },
  { priority: 330, create: () => new StrongParser() },
  { priority: 320, create: () => new EmphasisParser() },
  { priority: 230, create: () => new ImageParser() },
  { priority: 225, create: () => new LinkReferenceValueParser() },
  { priority: 220, create: () => new LinkParser() },
  { priority: 120, create: () => new HtmlInlineParser() },
  { priority: 110, create: () => new AutolinkParser() },
  { priority: 0, create: () => new TextParser() },
];

/** The core block parsers by priority. */
export const defaultBlockParsers: readonly ParserRow<BlockParser>[] = [
  { priority: 900, create: () => new HrParser() },
  { priority: 800, create: () => new TableParser() },
  { priority: 500, create: () => new BlockquoteParser() },
  { priority: 430, create: () => new HtmlBlockParser() },
  { priority: 420, create: () => new GfmCodeParser() },
  { priority: 410, create: () => new IndentedCodeParser() },
  { priority: 400, create: () => new LinkReferenceDefParser() },
  { priority: 320, create: () => new AtxHeadingParser() },
  { priority: 315, create: () => new ListParser() },
  { priority: 310, create: () => new SetextHeadingParser() },
  { priority: 0, create: () => new ParagraphParser() },
];

/** The dialect's inline parsers by priority (filled as the dialect is built). */
export const dialectInlineParsers: readonly ParserRow<InlineParser>[] = [
  { priority: 906, create: (registry) => new MathInlineParser(() => registry.getBlockParser('math_block')) },
  { priority: 905, create: () => new SubParser() },
  { priority: 904, create: () => new SupParser() },
  { priority: 415, create: () => new BadgeParser() },
  { priority: 231, create: () => new MediaParser() },
  { priority: 55, create: () => new InlineCommentParser() },
  { priority: 50, create: () => new SpoilerParser() },
  { priority: 49, create: () => new HighlightParser() },
  { priority: 48, create: () => new EmojiParser() },
  { priority: 31, create: () => new HtmlAttrsParser() },
];

// The diagram code parser's "code" row (109) comes with the enhanced code parser: registered
// alone it would replace fenced code.
/** The dialect's block parsers by priority (filled as the dialect is built). */
export const dialectBlockParsers: readonly ParserRow<BlockParser>[] = [
  { priority: 905, create: () => new MathBlockParser() },
  { priority: 84, create: () => new IframeEmbedParser() },
  { priority: 83, create: () => new MediaEmbedParser() },
];

/** The CommonMark/GFM core alone: what conformance runs and benchmarks measure. */
export const CORE_TABLES: readonly ParserTable[] = [
  { kind: 'inline', rows: defaultInlineParsers },
  { kind: 'block', rows: defaultBlockParsers },
];

/** All four tables in registration order: the default registry. */
export const DEFAULT_TABLES: readonly ParserTable[] = [
  ...CORE_TABLES,
  { kind: 'inline', rows: dialectInlineParsers },
  { kind: 'block', rows: dialectBlockParsers },
];
