import { describe, expect, it } from 'vitest';
import { resolveContainerKind } from './container-aliases';
import { scanColonBlock, scanContainerBody, scanDoubleColonBlock } from './fence-scan';
import { readQuotedAttr } from './quoted-attr';

const CARD_OPENER = /^ {0,3}:::(?!:)\s+card\b(.*)$/;
const GRID_OPENER = /^ {0,3}::::(?!:)\s+card-grid\b(.*)$/;

describe('scanContainerBody', () => {
  it.each([
    ['closes at the first closer at depth 0', ['a', ':::', 'b'], ['a'], 2],
    ['counts nested openers', ['::: tip', 'x', ':::', 'y', ' :::  ', 'z'], ['::: tip', 'x', ':::', 'y'], 5],
    ['does not nest on an opener without a blank', [':::tip', ':::', 'y'], [':::tip'], 2],
    ['ignores four colons', ['::::', 'a', ':::'], ['::::', 'a'], 3],
    ['runs to the end when unclosed', ['a', '::: note', ':::'], ['a', '::: note', ':::'], 3],
    ['needs the closer within three spaces', ['    :::', ':::'], ['    :::'], 2],
  ])('%s', (_, lines, inner, next) => {
    expect(scanContainerBody(lines, 0)).toMatchObject({ innerLines: inner, nextIndex: next });
  });

  it('reads a named block with its header', () => {
    expect(scanColonBlock(['x', '::: card title="T"', 'body', ':::'], 1, CARD_OPENER)).toEqual({
      attrs: ' title="T"',
      innerLines: ['body'],
      nextIndex: 4,
    });
    expect(scanColonBlock([':::card'], 0, CARD_OPENER)).toBeNull();
  });
});

describe('scanDoubleColonBlock', () => {
  it.each([
    [
      'closes at four colons',
      [':::: card-grid', '::: card', 'a', ':::', '::::', 'z'],
      ['::: card', 'a', ':::'],
      5,
    ],
    ['nests grids', [':::: card-grid', ':::: card-grid', '::::', '::::'], [':::: card-grid', '::::'], 4],
    ['a stray closer is body', [':::: card-grid', ':::', '::::'], [':::'], 3],
    ['unclosed runs to the end', [':::: card-grid', 'a'], ['a'], 2],
  ])('%s', (_, lines, inner, next) => {
    expect(scanDoubleColonBlock(lines, 0, GRID_OPENER)).toMatchObject({ innerLines: inner, nextIndex: next });
  });
});

describe('readQuotedAttr', () => {
  it.each([
    ['title="A b" link="x"', 'link', 'x'],
    ['data-link="y"', 'link', 'y'],
    ['xlink="y"', 'link', ''],
    ["link='y'", 'link', ''],
    ['link=y', 'link', ''],
    ['link="" link="z"', 'link', ''],
    ['a.b="1"', 'a.b', '1'],
  ])('reads %s for %s', (text, key, value) => {
    expect(readQuotedAttr(text, key)).toBe(value);
  });
});

describe('container kinds', () => {
  it.each([
    ['w', 'warning'],
    ['IM', 'important'],
    ['caution', 'caution'],
    ['Waring', 'waring'],
    ['constructor', 'constructor'],
    ['__proto__', '__proto__'],
  ])('resolves %s to %s', (word, kind) => {
    expect(resolveContainerKind(word)).toBe(kind);
  });
});
