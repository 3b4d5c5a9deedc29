import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../../markdown/transformer';
import { DEFAULT_TABLES } from '../tables';

// The order in which the engines try the parsers of a default registry: [type, priority, strongBreak].
const INLINE_ORDER: [string, number, boolean][] = [
  ['math_inline', 906, true],
  ['sub', 905, true],
  ['sup', 904, true],
  ['strikethrough', 900, true],
  ['code_span', 890, true],
  ['break', 800, false],
  ['entity', 600, false],
  ['badge', 415, true],
  ['strong', 330, false],
  ['emphasis', 320, false],
  ['footnote_ref', 235, true],
  ['media', 231, true],
  ['image', 230, true],
  ['frontmatter_var', 230, true],
  ['link_reference_value', 225, true],
  ['link', 220, true],
  ['html_inline', 120, true],
  ['autolink', 110, true],
  ['inline_comment', 55, true],
  ['spoiler', 50, true],
  ['highlight', 49, true],
  ['emoji', 48, true],
  ['html_attrs', 31, true],
  ['text', 0, false],
];

const BLOCK_ORDER: [string, number, boolean][] = [
  ['frontmatter', 910, true],
  ['comment_block', 906, true],
  ['math_block', 905, true],
  ['hr', 900, true],
  ['table', 800, true],
  ['alert', 510, true],
  ['blockquote', 500, true],
  ['html_block', 430, true],
  ['code', 420, true],
  ['indented-code', 410, true],
  ['footnote_def', 405, false],
  ['linkReferenceDef', 400, false],
  ['atx_heading', 320, true],
  ['list', 316, true],
  ['setext_heading', 310, true],
  ['cols', 99, true],
  ['collapse', 98, true],
  ['timeline', 97, true],
  ['card_masonry', 96, true],
  ['card_grid', 95, true],
  ['repo_card', 94, true],
  ['image_card', 93, true],
  ['link_card', 92, true],
  ['card', 91, true],
  ['field', 90, true],
  ['steps', 89, true],
  ['tabs', 88, true],
  ['container', 87, true],
  ['iframe_embed', 84, true],
  ['media_embed', 83, true],
  ['field_group', 82, true],
  ['footnotes', 1, false],
  ['paragraph', 0, false],
];

const expected = (order: [string, number, boolean][]) =>
  order.map(([type, priority, strongBreak]) => ({ type, priority, strongBreak }));

describe('the default registry', () => {
  const { registry } = new MarkdownTransformer({ tables: DEFAULT_TABLES });

  it('lists the 24 inline parsers in the order the inline engine tries them', () => {
    expect(INLINE_ORDER).toHaveLength(24);
    const entries = registry.getInlineEntries().map(({ parser, priority }) => ({
      type: parser.type,
      priority,
      strongBreak: parser.strongBreak,
    }));
    expect(entries).toEqual(expected(INLINE_ORDER));
  });

  it('lists the 33 block parsers in the order the block engine tries them', () => {
    expect(BLOCK_ORDER).toHaveLength(33);
    const entries = registry.getBlockEntries().map(({ parser, priority }) => ({
      type: parser.type,
      priority,
      strongBreak: parser.strongBreak,
    }));
    expect(entries).toEqual(expected(BLOCK_ORDER));
  });

  it('gives every registry parser objects of its own', () => {
    const other = new MarkdownTransformer({ tables: DEFAULT_TABLES }).registry;
    const shared = registry.getBlockParsers().filter((parser) => other.getBlockParsers().includes(parser));
    expect(shared).toEqual([]);
  });

  // A dialect row without its localOpening flag would make every lazy line parse its container again.
  it('keeps the lazy-continuation shortcuts: every block parser opens locally', () => {
    expect(registry.blockOpenersAreLocal()).toBe(true);
  });
});
