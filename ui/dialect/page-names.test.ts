import { describe, expect, it } from 'vitest';
import { PageNameCounter } from './page-names';

describe('PageNameCounter', () => {
  it('starts at 1 and never repeats a name', () => {
    const counter = new PageNameCounter('dreva-tabs-');
    expect([counter.next(), counter.next(), counter.next()]).toEqual([
      'dreva-tabs-1',
      'dreva-tabs-2',
      'dreva-tabs-3',
    ]);
  });
});
