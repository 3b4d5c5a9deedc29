import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../../markdown/transformer';
import { DEFAULT_TABLES } from '../tables';

const t = new MarkdownTransformer({ tables: DEFAULT_TABLES });
const html = (md: string) => t.render(t.parse(md));

describe('EmojiParser', () => {
  it.each([
    [':smile:', '\u{1F604}'],
    [':SMILE: :Smile:', '\u{1F604} \u{1F604}'],
    [':+1: :-1: :100: :t-rex:', '\u{1F44D} \u{1F44E} \u{1F4AF} \u{1F996}'],
    [':dreva_blossom:', '\u{1F338}'],
    [':cherry_blossom: :u6708: :nope:', ':cherry_blossom: :u6708: :nope:'],
    [':constructor: :toString: :valueOf:', ':constructor: :toString: :valueOf:'],
    ['a:smile:b', 'a\u{1F604}b'],
    ['10:30:45', '10:30:45'],
    ['::smile::', ':\u{1F604}:'],
    [':smi le:', ':smi le:'],
    ['\\:smile:', ':smile:'],
    ['`:smile:`', '<code>:smile:</code>'],
    ['*:smile:*', '<em>\u{1F604}</em>'],
    // An emoji is text, so an attribute list after it has no element to go to.
    [':smile:{.c}', '\u{1F604}{.c}'],
  ])('renders %s', (md, inner) => {
    expect(html(md)).toBe(`<p>${inner}</p>\n`);
  });

  it('converts codes in headings', () => {
    expect(html('# Hi :tada:')).toContain('Hi \u{1F389}</h1>');
  });
});
