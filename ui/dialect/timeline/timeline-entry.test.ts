import { describe, expect, it } from 'vitest';
import { matchTimelineEntry, parseTimelineStamp } from './timeline-entry';

describe('parseTimelineStamp', () => {
  it.each([
    ['2024-05-01:warning', '2024-05-01', 'warning'],
    ['2024-05-01 10:30', '2024-05-01 10:30', 'info'],
    [':warning', ':warning', 'info'],
    ['10:30:tip', '10:30', 'tip'],
    ['v1:Warning', 'v1:Warning', 'info'],
    ['  Q3 ', 'Q3', 'info'],
  ])('%j gives time %j and type %j', (bracket, time, itemType) => {
    expect(parseTimelineStamp(bracket)).toEqual({ time, itemType });
  });
});

describe('matchTimelineEntry', () => {
  it.each([
    ['- [2024] Launch', { bracket: '2024', title: 'Launch' }],
    ['   - [Q1]   Plan  ', { bracket: 'Q1', title: 'Plan' }],
    ['- [x] done', null],
    ['- [!] alert', null],
    ['- [xx] two letters', { bracket: 'xx', title: 'two letters' }],
    ['    - [2024] too deep', null],
    ['- [2024]', null],
  ])('%j', (line, expected) => expect(matchTimelineEntry(line)).toEqual(expected));
});
