import type { BlockParser, InlineParser } from '../markdown/parser';
import type { ParserRow } from '../markdown/registry';
import { BadgeParser } from './inline/badge';
import { EmojiParser } from './inline/emoji';
import { InlineCommentParser } from './inline/inline-comment';
import { SubParser } from './inline/sub';
import { SupParser } from './inline/sup';
import { MathBlockParser } from './math/math-block';
import { MathInlineParser } from './math/math-inline';

// Rows of constructs not built yet are absent. The diagram code parser's "code" row (109) is
// added together with the enhanced code parser: registered alone it would replace fenced code.

/** The dialect's inline parsers by priority. */
export const dialectInlineParsers: readonly ParserRow<InlineParser>[] = [
  { priority: 906, create: (registry) => new MathInlineParser(() => registry.getBlockParser('math_block')) },
  { priority: 905, create: () => new SubParser() },
  { priority: 904, create: () => new SupParser() },
  { priority: 415, create: () => new BadgeParser() },
  { priority: 55, create: () => new InlineCommentParser() },
  { priority: 48, create: () => new EmojiParser() },
];

/** The dialect's block parsers by priority. */
export const dialectBlockParsers: readonly ParserRow<BlockParser>[] = [
  { priority: 905, create: () => new MathBlockParser() },
];
