import { describe, expect, it } from 'vitest';
import {
  normalizeLinkDestination,
  parseInlineLinkTail,
  scanAngleDestination,
  scanLinkTitle,
  scanLiteralLinkTail,
  scanRawDestination,
} from './link-destination';

describe('destination and title scanners', () => {
  it.each([
    ['<a b>', { href: 'a b', next: 5 }],
    ['<a\\>b>', { href: 'a\\>b', next: 6 }],
    ['<a\nb>', null],
    ['<a<b>', null],
    ['<open', null],
  ])('angle destination %j', (text, expected) => {
    expect(scanAngleDestination(text, 0)).toEqual(expected);
  });

  it.each([
    ['a(b)c) x', 'a(b)c'],
    ['a\\)b) x', 'a\\)b'],
    ['a b', 'a'],
    [')', ''],
    ['((((((((((((a))))))))))))', '((((((((((((a))))))))))))'],
  ])('raw destination %j', (text, href) => {
    expect(scanRawDestination(text, 0).href).toBe(href);
  });

  it.each([
    ['"a \\" b" x', { title: 'a \\" b', next: 8, closed: true }],
    ["'a'", { title: 'a', next: 3, closed: true }],
    ['(a (b)', { title: 'a (b', next: 6, closed: true }],
    ['"open', { title: '', next: 0, closed: false }],
    ['x', null],
  ])('title %j', (text, expected) => {
    expect(scanLinkTitle(text, 0)).toEqual(expected);
  });
});

describe('parseInlineLinkTail', () => {
  it.each([
    ['(/url "title")', { href: '/url', title: 'title', next: 14 }],
    ['( <a b> )', { href: 'a%20b', title: '', next: 9 }],
    ['(</url>"t")', { href: '/url', title: 't', next: 11 }],
    ['(/url"t")', { href: '/url%22t%22', title: '', next: 9 }],
    ['(\n/url\n"t"\n\n)', { href: '/url', title: 't', next: 13 }],
    ['(/u\\*rl "a &amp; b")', { href: '/u*rl', title: 'a & b', next: 20 }],
    ['(/url "open)', null],
    ['(<a\nb>)', null],
    ['(/url x)', null],
  ])('%j', (text, expected) => {
    expect(parseInlineLinkTail(text, 0)).toEqual(expected);
  });

  it('finds the literal tail of a broken angle destination', () => {
    expect(scanLiteralLinkTail('(<a\nb>)', 0)).toBe(7);
    expect(scanLiteralLinkTail('(<ab>)', 0)).toBe(-1);
  });
});

describe('normalizeLinkDestination', () => {
  it.each([
    ['a b', 'a%20b'],
    ['[x]', '%5Bx%5D'],
    ['100%', '100%25'],
    ['%2F%zz', '%2F%25zz'],
    ['ä', '%C3%A4'],
    ['😀', '%F0%9F%98%80'],
    ['&auml;', '%C3%A4'],
    ['a&amp;b', 'a&b'],
    ['https://e.com/1?q=a', 'https://e.com/1?q=a'],
    ['\\[', '%5B'],
    ["a-._~:/?#!$&'()*+,;=@", "a-._~:/?#!$&'()*+,;=@"],
  ])('%j -> %j', (input, expected) => {
    expect(normalizeLinkDestination(input)).toBe(expected);
  });

  it('encodes a lone surrogate as the replacement character instead of throwing', () => {
    expect(normalizeLinkDestination('a\ud800b')).toBe('a%EF%BF%BDb');
    expect(normalizeLinkDestination('\udc00')).toBe('%EF%BF%BD');
  });
});
