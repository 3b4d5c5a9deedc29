import type { BlockParser } from '../markdown/parser';
import type { ParserRow } from '../markdown/registry';
import { CardGridParser } from './cards/card-grid';
import { CardMasonryParser } from './cards/card-masonry';
import { CardParser } from './cards/card';
import { ImageCardParser } from './cards/image-card';
import { LinkCardParser } from './cards/link-card';
import { RepoCardParser } from './cards/repo-card';
import { CollapseParser } from './collapse/collapse';
import { ColsParser } from './cols/cols';
import { CommentBlockParser } from './comment/comment-block';
import { ContainerParser } from './container/container';
import { FieldGroupParser } from './field/field-group';
import { FieldParser } from './field/field';
import { StepsParser } from './steps/steps';
import { TabsParser } from './tabs/tabs';
import { TimelineParser } from './timeline/timeline';

/**
 * Rows of the dialect block table for the ":::" family, field lists and block comments. The
 * fenced parsers are tried in this order; a named block whose parser declines falls through to
 * the generic box (87), while the four-colon field group (82) comes after the embeds.
 */
export const containerBlockRows: readonly ParserRow<BlockParser>[] = [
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

/** The parser classes of these rows: each one's `canOpenAt` reads only its own line. */
export const containerBlockParserClasses = [
  CommentBlockParser,
  ColsParser,
  CollapseParser,
  TimelineParser,
  CardMasonryParser,
  CardGridParser,
  RepoCardParser,
  ImageCardParser,
  LinkCardParser,
  CardParser,
  FieldParser,
  StepsParser,
  TabsParser,
  ContainerParser,
  FieldGroupParser,
] as const;
