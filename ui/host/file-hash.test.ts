import { describe, expect, it } from 'vitest';
import { fnv1a } from './file-hash';

const bytes = (text: string) => new TextEncoder().encode(text);

describe('fnv1a', () => {
  it('answers the 32-bit FNV-1a hash the host computes', () => {
    expect(fnv1a(bytes(''))).toBe(0x811c9dc5);
    expect(fnv1a(bytes('a'))).toBe(0xe40c292c);
    expect(fnv1a(bytes('foobar'))).toBe(0xbf9cf968);
    expect(fnv1a(new Uint8Array([0xff, 0x00, 0x80]))).toBe(0xa36cd47e);
  });
});
