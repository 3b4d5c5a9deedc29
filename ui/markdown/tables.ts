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
import { HtmlInlineParser } from './inline/html-inline';
import { ImageParser } from './inline/image';
import { LinkParser } from './inline/link';
import { LinkReferenceValueParser } from './inline/link-reference-value';
import { LinkReferenceDefParser } from './block/link-reference-def';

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

/** The core block parsers by priority; every one opens locally (see `ParserRow.localOpening`). */
export const defaultBlockParsers: readonly ParserRow<BlockParser>[] = [
  { priority: 900, create: () => new HrParser(), localOpening: true },
  { priority: 800, create: () => new TableParser(), localOpening: true },
  { priority: 500, create: () => new BlockquoteParser(), localOpening: true },
  { priority: 430, create: () => new HtmlBlockParser(), localOpening: true },
  { priority: 420, create: () => new GfmCodeParser(), localOpening: true },
  { priority: 410, create: () => new IndentedCodeParser(), localOpening: true },
  { priority: 400, create: () => new LinkReferenceDefParser(), localOpening: true },
  { priority: 320, create: () => new AtxHeadingParser(), localOpening: true },
  { priority: 315, create: () => new ListParser(), localOpening: true },
  { priority: 310, create: () => new SetextHeadingParser(), localOpening: true },
  { priority: 0, create: () => new ParagraphParser(), localOpening: true },
];

/**
 * The CommonMark/GFM core alone: what a registry registers unless told otherwise, and what
 * conformance runs. The application's registry adds the dialect's tables (`ui/dialect/tables.ts`).
 */
export const CORE_TABLES: readonly ParserTable[] = [
  { kind: 'inline', rows: defaultInlineParsers },
  { kind: 'block', rows: defaultBlockParsers },
];
