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
 * the generic box (87), while the four-colon field group (82) comes after the embeds. Each
 * one's `canOpenAt` reads only its own line.
 */
export const containerBlockRows: readonly ParserRow<BlockParser>[] = [
  { priority: 906, create: () => new CommentBlockParser(), localOpening: true },
  { priority: 99, create: () => new ColsParser(), localOpening: true },
  { priority: 98, create: () => new CollapseParser(), localOpening: true },
  { priority: 97, create: () => new TimelineParser(), localOpening: true },
  { priority: 96, create: () => new CardMasonryParser(), localOpening: true },
  { priority: 95, create: () => new CardGridParser(), localOpening: true },
  { priority: 94, create: () => new RepoCardParser(), localOpening: true },
  { priority: 93, create: () => new ImageCardParser(), localOpening: true },
  { priority: 92, create: () => new LinkCardParser(), localOpening: true },
  { priority: 91, create: () => new CardParser(), localOpening: true },
  { priority: 90, create: () => new FieldParser(), localOpening: true },
  { priority: 89, create: () => new StepsParser(), localOpening: true },
  { priority: 88, create: () => new TabsParser(), localOpening: true },
  { priority: 87, create: () => new ContainerParser(), localOpening: true },
  { priority: 82, create: () => new FieldGroupParser(), localOpening: true },
];
