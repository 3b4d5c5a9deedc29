import { describe, expect, it } from 'vitest';
import { fieldStatus, parseFieldDirectives } from './field-directives';

describe('parseFieldDirectives', () => {
  it('reads directives at any indentation and keeps the other lines unchanged', () => {
    const result = parseFieldDirectives([
      '@type string',
      '  @required',
      'The id.',
      '',
      '```',
      '    @default 0',
      '```',
      '@type  number ',
      '@typo x',
    ]);
    expect(result).toEqual({
      fieldType: 'number',
      defaultValue: '0',
      required: true,
      optional: false,
      deprecated: false,
      bodyLines: ['The id.', '', '```', '```', '@typo x'],
    });
  });

  it('keeps "@type" without a value and "@required" with trailing words as text', () => {
    expect(parseFieldDirectives(['@type', '@required yes']).bodyLines).toEqual(['@type', '@required yes']);
  });
});

describe('fieldStatus', () => {
  it.each([
    [{ required: true, deprecated: true }, 'deprecated'],
    [{ required: true, deprecated: false }, 'required'],
    [{ required: false, deprecated: false }, 'optional'],
  ] as const)('%j is %s', (flags, status) => expect(fieldStatus(flags)).toBe(status));
});
