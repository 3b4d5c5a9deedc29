import { describe, expect, it } from 'vitest';
import { skipCodeSpan } from './link-brackets';
import { scanLinkTitle, scanRawDestination } from './link-destination';

// Small random texts over the characters that matter, from a fixed seed.
function* randomTexts(count: number, alphabet: string): Generator<string> {
  let seed = 7;
  const next = (): number => (seed = (seed * 1103515245 + 12345) % 2147483648);
  for (let n = 0; n < count; n++) {
    let text = '';
    const length = next() % 14;
    for (let k = 0; k < length; k++) text += alphabet[next() % alphabet.length];
    yield text;
  }
}

describe('table-driven scans agree with the plain walks', () => {
  it('for raw destinations at every index', () => {
    for (const text of randomTexts(3000, '()\\\\ a\n')) {
      const cache = new Map<string, unknown>();
      for (let i = 0; i < text.length; i++) {
        expect(scanRawDestination(text, i, cache), JSON.stringify([text, i])).toEqual(
          scanRawDestination(text, i),
        );
      }
    }
  });

  it('for titles at every index', () => {
    for (const text of randomTexts(3000, '"\'()\\\\a')) {
      const cache = new Map<string, unknown>();
      for (let i = 0; i < text.length; i++) {
        expect(scanLinkTitle(text, i, cache), JSON.stringify([text, i])).toEqual(scanLinkTitle(text, i));
      }
    }
  });
});

describe('the code span skip with its run table', () => {
  it('agrees with the plain walk at every backtick', () => {
    for (const text of randomTexts(3000, '``a ')) {
      const cache = new Map<string, unknown>();
      for (let i = 0; i < text.length; i++) {
        if (text[i] !== '`' || text[i - 1] === '`') continue;
        expect(skipCodeSpan(text, i, cache), JSON.stringify([text, i])).toBe(skipCodeSpan(text, i));
      }
    }
  });
});
