import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../../markdown/transformer';
import { md, renderMarkdown } from '../testing/render';
import { DEFAULT_TABLES } from '../tables';

const parseTop = (source: string) =>
  new MarkdownTransformer({ tables: DEFAULT_TABLES }).parse(source).children ?? [];

describe('block comment', () => {
  it.each([
    ['one line', md('%%% note %%%', 'after'), 'note', 1],
    ['opener text and closer text', md('  %%% a', 'b', 'c %%%', 'after'), 'a\nb\nc', 3],
    ['bare fences', md('%%%', 'x', '   %%%  ', 'after'), 'x', 3],
  ])('%s', (_name, source, value, length) => {
    const [comment] = parseTop(source);
    expect(comment).toMatchObject({ type: 'comment_block', value, length });
    expect(renderMarkdown(source)).toBe('<p>after</p>\n');
  });

  it('hides the rest of the document when unclosed', () => {
    expect(renderMarkdown(md('%%%', 'a', '', '# b'))).toBe('');
  });

  it('is not opened by four percent signs', () => {
    expect(parseTop('%%%% x').map((node) => node.type)).toEqual(['paragraph']);
  });

  it('ends a paragraph standing directly above it', () => {
    expect(renderMarkdown(md('text', '%%% c %%%'))).toBe('<p>text</p>\n');
  });
});
