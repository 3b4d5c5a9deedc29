import { describe, expect, it } from 'vitest';
import { buildRepoBadgeUrl, repoBadgeKinds } from './repo-badges';

const BADGES = 'https://badges.test';

describe('buildRepoBadgeUrl', () => {
  it('encodes the repository as one path segment', () => {
    expect(repoBadgeKinds.map((kind) => buildRepoBadgeUrl(BADGES, kind, 'owner/name'))).toEqual([
      'https://badges.test/github/languages/top/owner%2Fname?style=flat',
      'https://badges.test/github/stars/owner%2Fname?style=flat',
      'https://badges.test/github/forks/owner%2Fname?style=flat',
      'https://badges.test/github/license/owner%2Fname?style=flat',
    ]);
  });

  it('does not throw on a lone surrogate in the repository name', () => {
    expect(buildRepoBadgeUrl(BADGES, repoBadgeKinds[1], 'a/\ud800b')).toBe(
      'https://badges.test/github/stars/a%2F%EF%BF%BDb?style=flat',
    );
  });
});
