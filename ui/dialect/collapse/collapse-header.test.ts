import { describe, expect, it } from 'vitest';
import { parseCollapseHeader } from './collapse-header';

describe('parseCollapseHeader', () => {
  it.each([
    ['', false, false, ''],
    ['Details', false, false, 'Details'],
    ['accordion', true, false, ''],
    ['expand  More info ', false, true, 'More info'],
    ['accordion expand', true, false, ''],
    ['expand accordion Title', true, false, 'Title'],
    ['accordions', false, false, 'accordions'],
    ['Expand', false, false, 'Expand'],
  ])('%j', (header, accordion, expand, title) => {
    expect(parseCollapseHeader(header)).toEqual({ accordion, expand, title });
  });
});
