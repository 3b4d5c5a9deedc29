import { escapeHtml, toWellFormed } from '../../markdown/common/text';
import { newTabHref } from './card-parts';

/** One status badge of a repository card. */
export interface RepoBadgeKind {
  kind: string;
  badgePath: string;
  label: string;
  linkSuffix: string;
}

/** The four badges of a repository card, in the order they are shown. */
export const repoBadgeKinds: readonly RepoBadgeKind[] = [
  {
    kind: 'language',
    badgePath: 'languages/top',
    label: 'Primary language',
    linkSuffix: '/graphs/languages',
  },
  { kind: 'stars', badgePath: 'stars', label: 'Stars', linkSuffix: '/stargazers' },
  { kind: 'forks', badgePath: 'forks', label: 'Forks', linkSuffix: '/forks' },
  { kind: 'license', badgePath: 'license', label: 'License', linkSuffix: '#readme' },
];

/** The badge image address for one badge of a repository. */
export function buildRepoBadgeUrl(badgeBase: string, kind: RepoBadgeKind, repo: string): string {
  // encodeURIComponent throws on a lone surrogate, and the repository name is document text.
  return `${badgeBase}/github/${kind.badgePath}/${encodeURIComponent(toWellFormed(repo))}?style=flat`;
}

/** One badge: an image linking to the badge's page of the repository. */
export function renderRepoBadge(kind: RepoBadgeKind, page: string, badgeUrl: string): string {
  const label = escapeHtml(kind.label);
  return (
    `<a class="dreva-repo-card__shield dreva-repo-card__shield--${kind.kind}"` +
    `${newTabHref(page + kind.linkSuffix)} title="${label}">` +
    `<img class="dreva-repo-card__shield-img" src="${escapeHtml(badgeUrl)}" alt="${label}" loading="lazy"></a>`
  );
}
