import { describe, expect, it } from 'vitest';
import { DEFAULT_MATH_API_HOST } from '../common/image-services';
import { buildMathImageSrc } from './math-image-src';

const HOST = 'https://math.test';

describe('buildMathImageSrc', () => {
  it.each([
    ['a block', ' x^2 ', {}, HOST, `${HOST}/?from=x%5E2`],
    [
      'inline with a colour',
      'a&b<"c"',
      { inline: true, color: 'white' },
      HOST,
      `${HOST}/?inline=a%26b%3C%22c%22&color=white`,
    ],
    ['the default host', 'x', {}, undefined, `${DEFAULT_MATH_API_HOST}/?from=x`],
    ['the call over the option', 'x', { apiHost: 'https://call.test' }, HOST, 'https://call.test/?from=x'],
    ['a host switched off', 'x', {}, false, ''],
    ['an empty host', 'x', { apiHost: '' }, HOST, ''],
    ['empty TeX', '  ', {}, HOST, ''],
    // encodeURIComponent alone would throw here and fail the whole parse
    ['a lone surrogate', 'a\ud83d', {}, HOST, `${HOST}/?from=a%EF%BF%BD`],
    ['the unreserved marks', "-_.!~*'()", {}, HOST, `${HOST}/?from=-_.!~*'()`],
  ])('builds %s', (_, tex, options, configured, src) => {
    expect(buildMathImageSrc(tex, options, configured as string | false | undefined)).toBe(src);
  });
});
