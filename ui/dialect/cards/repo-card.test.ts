import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';
import { RepoCardParser } from './repo-card';

const origins = { repoPageBase: 'https://repos.test', badgeBase: 'https://badges.test' };
const render = (source: string) =>
  renderMarkdown(source, { blockParsers: { 94: new RepoCardParser(origins) } });
const badge = (kind: string, label: string, suffix: string, path: string) =>
  `<a class="dreva-repo-card__shield dreva-repo-card__shield--${kind}" href="https://repos.test/owner/name${suffix}" target="_blank" rel="noopener noreferrer" title="${label}">` +
  `<img class="dreva-repo-card__shield-img" src="https://badges.test/github/${path}/owner%2Fname?style=flat" alt="${label}" loading="lazy"></a>`;

describe('repository card', () => {
  it('shows the repository without ".git", links it to its page and builds the four badges', () => {
    expect(render(md('::: repo-card owner/name.git', 'A *tool*.', ':::'))).toBe(
      md(
        '<div class="dreva-repo-card">',
        '<p class="dreva-repo-card__name">',
        '<span class="dreva-repo-card__icon" aria-hidden="true"></span>',
        '<span class="dreva-repo-card__link"><a href="https://repos.test/owner/name" target="_blank" rel="noopener noreferrer" title="owner/name">owner/name</a></span>',
        '<span class="dreva-repo-card__visibility">Public</span>',
        '</p>',
        '<div class="dreva-repo-card__desc"><p>A <em>tool</em>.</p></div>',
        '<div class="dreva-repo-card__info">' +
          badge('language', 'Primary language', '/graphs/languages', 'languages/top') +
          badge('stars', 'Stars', '/stargazers', 'stars') +
          badge('forks', 'Forks', '/forks', 'forks') +
          badge('license', 'License', '#readme', 'license') +
          '</div>',
        '</div>',
        '',
      ),
    );
  });

  it('uses a safe custom link for the name only, and shows the visibility', () => {
    const html = render(
      md('::: repo-card owner/name link="https://mirror.test/n" visibility="Private"', ':::'),
    );
    expect(html).toContain(
      '<a href="https://mirror.test/n" target="_blank" rel="noopener noreferrer" title="owner/name">',
    );
    expect(html).toContain('<span class="dreva-repo-card__visibility">Private</span>');
    expect(html.match(/href="https:\/\/repos\.test\/owner\/name/g)).toHaveLength(4);
    expect(render(md('::: repo-card owner/name link="javascript:x"', ':::'))).toContain(
      '<a href="https://repos.test/owner/name" ',
    );
  });

  it.each([['::: repo-card'], ['::: repo-card .git']])('%j becomes a note box', (opener) => {
    expect(render(md(opener, ':::'))).toContain('dreva-alert--note');
  });

  it('renders a repository name with a lone surrogate', () => {
    expect(render(md('::: repo-card a/\ud800', ':::'))).toContain('a%2F%EF%BF%BD?style=flat');
  });
});
