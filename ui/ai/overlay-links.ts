// Links inside rendered answers must never navigate the page: the main frame only ever shows the
// app. This is the overlay's own interceptor until the preview's link handling can be shared.
import { EXTERNAL_PREFIXES } from '../host/external-links';
import { invoke } from '../host/invoke';

/** Opens an address outside the program. */
export type OpenExternal = (address: string) => Promise<unknown>;

/** The host's external open. */
export const openExternal: OpenExternal = (path) => invoke('opener_open_url', { path });

/** The address a click on `target` inside `container` opens outside, or null (the click does nothing). */
export function externalAddress(container: Element, target: EventTarget | null): string | null {
  const link = target instanceof Element ? target.closest('a') : null;
  if (!link || !container.contains(link)) return null;
  const href = link.href;
  return href !== '' && EXTERNAL_PREFIXES.some((p) => href.startsWith(p)) ? href : null;
}

/** Stops every link click inside the container and opens web, mail and phone links outside. */
export function interceptLinks(container: HTMLElement, open: OpenExternal = openExternal): () => void {
  const onClick = (event: MouseEvent) => {
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link || !container.contains(link)) return;
    event.preventDefault();
    const address = externalAddress(container, link);
    if (address === null) return;
    open(address).catch((error: unknown) => console.warn('[dreva-desktop] external open failed:', error));
  };
  container.addEventListener('click', onClick);
  return () => container.removeEventListener('click', onClick);
}
