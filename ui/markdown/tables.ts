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
import { CardGridParser } from '../dialect/cards/card-grid';
import { CardMasonryParser } from '../dialect/cards/card-masonry';
import { CardParser } from '../dialect/cards/card';
import { ImageCardParser } from '../dialect/cards/image-card';
import { LinkCardParser } from '../dialect/cards/link-card';
import { RepoCardParser } from '../dialect/cards/repo-card';
import { CollapseParser } from '../dialect/collapse/collapse';
import { ColsParser } from '../dialect/cols/cols';
import { CommentBlockParser } from '../dialect/comment/comment-block';
import { ContainerParser } from '../dialect/container/container';
import { FieldGroupParser } from '../dialect/field/field-group';
import { FieldParser } from '../dialect/field/field';
import { StepsParser } from '../dialect/steps/steps';
import { TabsParser } from '../dialect/tabs/tabs';
import { TimelineParser } from '../dialect/timeline/timeline';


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
  { priority: 49, create: () => new HighlightParser() },
  { priority: 31, create: () => new HtmlAttrsParser() },
];

/** The dialect's block parsers by priority (filled as the dialect is built). */
export const dialectBlockParsers: readonly ParserRow<BlockParser>[] = [
  { priority: 906, create: () => new CommentBlockParser() },
  { priority: 99, create: () => new ColsParser() },
  { priority: 98, create: () => new CollapseParser() },
  { priority: 97, create: () => new TimelineParser() },
  { priority: 96, create: () => new CardMasonryParser() },
  { priority: 95, create: () => new CardGridParser() },
  { priority: 94, create: () => new RepoCardParser() },
  { priority: 93, create: () => new ImageCardParser() },
  { priority: 92, create: () => new LinkCardParser() },
  { priority: 91, create: () => new CardParser() },
  { priority: 90, create: () => new FieldParser() },
  { priority: 89, create: () => new StepsParser() },
  { priority: 88, create: () => new TabsParser() },
  { priority: 87, create: () => new ContainerParser() },
  { priority: 82, create: () => new FieldGroupParser() },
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
