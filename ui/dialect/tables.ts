import type { BlockParser, InlineParser } from '../markdown/parser';
import type { ParserRow, ParserTable } from '../markdown/registry';
import { CORE_TABLES } from '../markdown/tables';
import { HighlightParser } from '../markdown/inline/highlight';
import { HtmlAttrsParser } from '../markdown/inline/html-attrs';
import { AlertParser } from './alert/alert';
import { EnhancedCodeParser } from './code/enhanced-code';
import { FootnoteDefParser } from './footnotes/footnote-def';
import { FootnoteRefParser } from './footnotes/footnote-ref';
import { FootnotesParser } from './footnotes/footnotes-section';
import { FrontmatterParser } from './front-matter/front-matter';
import { FrontmatterVarParser } from './front-matter/front-matter-var';
import { TaskListParser } from './task-list/task-list';
import { BadgeParser } from './inline/badge';
import { EmojiParser } from './inline/emoji';
import { InlineCommentParser } from './inline/inline-comment';
import { SubParser } from './inline/sub';
import { SupParser } from './inline/sup';
import { SpoilerParser } from './inline/spoiler';
import { MediaParser } from './media/media';
import { MediaEmbedParser } from './media/media-embed';
import { IframeEmbedParser } from './media/iframe-embed';
import { MathBlockParser } from './math/math-block';
import { MathInlineParser } from './math/math-inline';
import { containerBlockRows } from './container-rows';

/** The dialect's inline parsers by priority. */
export const dialectInlineParsers: readonly ParserRow<InlineParser>[] = [
  { priority: 906, create: (registry) => new MathInlineParser(() => registry.getBlockParser('math_block')) },
  { priority: 905, create: () => new SubParser() },
  { priority: 904, create: () => new SupParser() },
  { priority: 415, create: () => new BadgeParser() },
  { priority: 235, create: () => new FootnoteRefParser() },
  { priority: 231, create: () => new MediaParser() },
  { priority: 230, create: () => new FrontmatterVarParser() },
  { priority: 55, create: () => new InlineCommentParser() },
  { priority: 50, create: () => new SpoilerParser() },
  { priority: 49, create: () => new HighlightParser() },
  { priority: 48, create: () => new EmojiParser() },
  { priority: 31, create: () => new HtmlAttrsParser() },
];

/** The dialect's block parsers by priority (`localOpening`: see `ParserRow`). */
export const dialectBlockParsers: readonly ParserRow<BlockParser>[] = [
  { priority: 910, create: () => new FrontmatterParser(), localOpening: true },
  { priority: 905, create: () => new MathBlockParser(), localOpening: true },
  { priority: 510, create: () => new AlertParser(), localOpening: true },
  { priority: 420, create: () => new EnhancedCodeParser(), localOpening: true },
  { priority: 405, create: () => new FootnoteDefParser(), localOpening: true },
  { priority: 316, create: () => new TaskListParser(), localOpening: true },
  { priority: 84, create: () => new IframeEmbedParser(), localOpening: true },
  { priority: 83, create: () => new MediaEmbedParser(), localOpening: true },
  { priority: 1, create: () => new FootnotesParser(), localOpening: true },
  ...containerBlockRows,
];

/** All four tables in registration order: the registry of the preview, the exports and the commands. */
export const DEFAULT_TABLES: readonly ParserTable[] = [
  ...CORE_TABLES,
  { kind: 'inline', rows: dialectInlineParsers },
  { kind: 'block', rows: dialectBlockParsers },
];
