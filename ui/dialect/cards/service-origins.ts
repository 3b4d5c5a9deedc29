/** Base addresses of the services a repository card points at. */
export interface RepoServiceOrigins {
  /** Code-hosting service: repository pages are this, "/" and owner/name. */
  repoPageBase: string;
  /** Badge-image service: badge images live under this address. */
  badgeBase: string;
}

/** The built-in service addresses; tests hand fake origins to the repository card parser instead. */
export const DEFAULT_REPO_SERVICE_ORIGINS: Readonly<RepoServiceOrigins> = Object.freeze({
  repoPageBase: 'https://github.com',
  badgeBase: 'https://img.shields.io',
});
