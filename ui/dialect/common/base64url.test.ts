import { describe, expect, it } from 'vitest';
import { base64UrlDecode, base64UrlEncode } from './base64url';

describe('base64url', () => {
  it.each([
    ['abc', 'YWJj'],
    ['a', 'YQ'],
    ['\u{1F604}?>', '8J-YhD8-'],
    ['', ''],
  ])('encodes %j as %s and back', (text, encoded) => {
    expect(base64UrlEncode(text)).toBe(encoded);
    expect(base64UrlDecode(encoded)).toBe(text);
  });

  it('encodes a lone surrogate as U+FFFD instead of failing', () => {
    expect(base64UrlDecode(base64UrlEncode('a\ud800b'))).toBe('a\ufffdb');
  });

  it('round-trips a text far larger than one call can spread', () => {
    const text = 'graph TD\n'.repeat(50_000);
    expect(base64UrlDecode(base64UrlEncode(text))).toBe(text);
  });

  it.each([['YWJjZ'], ['a*b'], ['%%%%']])('decodes the malformed %s to the empty text', (text) => {
    expect(base64UrlDecode(text)).toBe('');
  });

  it('decodes malformed UTF-8 to U+FFFD', () => {
    expect(base64UrlDecode('_w')).toBe('\ufffd');
  });
});
