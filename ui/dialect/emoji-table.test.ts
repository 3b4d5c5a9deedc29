import { describe, expect, it } from 'vitest';
import { emojiCategories, emojiTable, lookupEmoji } from './emoji-table';

const IDEOGRAPH_CODES = [
  'u6708',
  'u6709',
  'u6307',
  'u5272',
  'u7121',
  'u7981',
  'u7533',
  'u5408',
  'u7a7a',
  'u55b6',
];

describe('emojiTable', () => {
  it('has the figures of the gemoji release it is built from', () => {
    expect(emojiTable.size).toBe(1903);
    expect(new Set(emojiTable.values()).size).toBe(1860);
    const codes = [...emojiTable.keys()];
    expect(codes.filter((c) => !/^[a-z0-9_]+$/.test(c)).sort()).toEqual(
      ['+1', '-1', 'e-mail', 'non-potable_water', 't-rex'].sort(),
    );
    expect(Math.max(...codes.map((c) => c.length))).toBe(40);
    expect(codes.filter((c) => /^\d+$/.test(c)).sort()).toEqual(['100', '1234']);
    const values = [...emojiTable.values()];
    expect(values.filter((v) => v.includes('\ufe0f')).length).toBe(352);
    expect(values.filter((v) => v.includes('\u200d')).length).toBe(228);
  });

  it('maps the renamed cherry blossom and drops the ten ideograph codes', () => {
    expect(emojiTable.get('dreva_blossom')).toBe('\u{1F338}');
    expect([...emojiTable].filter(([, v]) => v === '\u{1F338}')).toEqual([['dreva_blossom', '\u{1F338}']]);
    expect(emojiTable.has('cherry_blossom')).toBe(false);
    for (const code of IDEOGRAPH_CODES) expect(emojiTable.has(code)).toBe(false);
    expect(emojiTable.get('u6e80')).toBe('\u{1F235}');
  });

  it.each([
    ['smile', '\u{1F604}'],
    ['SMILE', '\u{1F604}'],
    ['+1', '\u{1F44D}'],
    ['heart', '\u2764\ufe0f'],
    ['constructor', undefined],
    ['__proto__', undefined],
    ['hasOwnProperty', undefined],
  ])('looks up %s by own entries only', (name, emoji) => {
    expect(lookupEmoji(name)).toBe(emoji);
  });
});

describe('emojiCategories', () => {
  it('lists every emoji once under its first code, in nine categories', () => {
    expect([...emojiCategories.keys()]).toEqual([
      'Smileys & Emotion',
      'People & Body',
      'Animals & Nature',
      'Food & Drink',
      'Travel & Places',
      'Activities',
      'Objects',
      'Symbols',
      'Flags',
    ]);
    expect([...emojiCategories.values()].map((l) => l.length)).toEqual([
      166, 363, 152, 133, 218, 85, 261, 223, 269,
    ]);
    const names = [...emojiCategories.values()].flat();
    expect(new Set(names).size).toBe(1870);
    expect(new Set(names.filter((n) => emojiTable.has(n)).map((n) => emojiTable.get(n))).size).toBe(1860);
    expect(emojiCategories.get('Smileys & Emotion')?.slice(0, 3)).toEqual(['grinning', 'smiley', 'smile']);
    expect(emojiCategories.get('Flags')?.slice(0, 3)).toEqual([
      'checkered_flag',
      'triangular_flag_on_post',
      'crossed_flags',
    ]);
    expect(emojiCategories.get('Animals & Nature')).toContain('dreva_blossom');
    expect(
      emojiCategories
        .get('Symbols')
        ?.filter((n) => !emojiTable.has(n))
        .sort(),
    ).toEqual([...IDEOGRAPH_CODES].sort());
    expect(names).not.toContain('satisfied');
  });
});
