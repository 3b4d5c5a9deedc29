// Links inside rendered answers must never navigate the page: the main frame only ever shows the
// app. This is the overlay's own interceptor until the preview's link handling can be shared.
import { EXTERNAL_PREFIXES } from '../host/external-links';
import { invoke } from '../host/invoke';

/** Opens an address outside the program. */
export type OpenExternal = (address: string) => Promise<unknown>;

/** The host's external open. */
export const openExternal: OpenExternal = (path) => invoke('opener_open_url', { path });

/**
 * The address a link opens outside, or null. Only an absolute address counts: a relative one would
 * resolve against the page's own address and leave the program.
 */
export function externalAddress(link: HTMLAnchorElement): string | null {
  let url: URL;
  try {
    url = new URL(link.getAttribute('href') ?? '');
  } catch {
    return null;
  }
  return EXTERNAL_PREFIXES.some((p) => url.href.startsWith(p)) ? url.href : null;
}

/** Stops every link click inside the container and opens web, mail and phone links outside. */
export function interceptLinks(container: HTMLElement, open: OpenExternal = openExternal): () => void {
  const onClick = (event: MouseEvent) => {
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link || !container.contains(link)) return;
    // The page's link handling (capturing at the root) took it already: one open per click.
    if (event.defaultPrevented) return;
    event.preventDefault();
    const address = externalAddress(link);
    if (address === null) return;
    open(address).catch((error: unknown) => console.warn('[dreva-desktop] external open failed:', error));
  };
  container.addEventListener('click', onClick);
  return () => container.removeEventListener('click', onClick);
}
