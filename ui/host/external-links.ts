import { invoke } from './invoke';

/** Address prefixes that links with target "_blank" open outside. */
export const EXTERNAL_PREFIXES = ['http://', 'https://', 'mailto:', 'tel:'] as const;

/** Opens an http, https, mailto or tel address with the desktop's default handler. */
export function openExternal(path: string): Promise<null> {
  return invoke('opener_open_url', { path });
}

/** The address a click on `target` opens outside, or null when the click stays the page's. */
export function externalLinkTarget(target: EventTarget | null): string | null {
  const link = target instanceof Element ? target.closest('a') : null;
  if (!link || link.target !== '_blank') return null;
  const href = link.href;
  return href !== '' && EXTERNAL_PREFIXES.some((p) => href.startsWith(p)) ? href : null;
}

/** Sends clicks on `_blank` links to external open; returns the function that removes the listener. */
export function installExternalLinks(
  doc: Document,
  open: (path: string) => Promise<unknown> = openExternal,
): () => void {
  // Bubble phase: a link the preview already handled in the capture phase is not opened twice.
  const onClick = (event: Event) => {
    if (event.defaultPrevented) return;
    const address = externalLinkTarget(event.target);
    if (address === null) return;
    event.preventDefault();
    open(address).catch((error: unknown) => console.warn('[dreva-desktop] external open failed:', error));
  };
  let body: HTMLElement | null = null;
  const attach = () => {
    body = doc.body;
    body?.addEventListener('click', onClick);
  };
  if (doc.readyState === 'loading')
    doc.addEventListener('DOMContentLoaded', attach, { capture: true, once: true });
  else attach();
  return () => {
    doc.removeEventListener('DOMContentLoaded', attach, { capture: true });
    body?.removeEventListener('click', onClick);
  };
}
