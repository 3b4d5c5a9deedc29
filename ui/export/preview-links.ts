// Clicks on links of the rendered preview never take the app's page elsewhere: a place in the
// document scrolls there, web, mail and telephone links open outside, anything else does nothing.
import { openExternal } from '../host/external-links';

/** The containers whose links this handler takes: the preview and the AI answer overlay. */
export const LINK_CONTAINERS = '.dreva-preview, .dreva-ai-mask-global';

const EXTERNAL = /^(?:https?|mailto|tel):/i;

/** What a click on a link with this href does. */
export type LinkAction =
  { kind: 'anchor'; id: string } | { kind: 'external'; address: string } | { kind: 'none' };

/** The action of a link's own href text. */
export function linkAction(href: string): LinkAction {
  const address = href.trim();
  if (address.startsWith('#')) return { kind: 'anchor', id: address.slice(1) };
  if (EXTERNAL.test(address)) return { kind: 'external', address };
  if (address.startsWith('//')) return { kind: 'external', address: `https:${address}` };
  return { kind: 'none' };
}

/** Scrolls the container to the element whose id is the percent-decoded `encodedId`. */
export function scrollToAnchor(container: Element, encodedId: string): void {
  let id: string;
  try {
    id = decodeURIComponent(encodedId);
  } catch {
    return; // a malformed escape names no element
  }
  if (id === '') return;
  // Compared as text, never as a selector: ids of documents hold any characters.
  for (const el of Array.from(container.querySelectorAll('[id]'))) {
    if (el.id !== id) continue;
    el.scrollIntoView({ behavior: 'smooth', block: 'start' });
    return;
  }
}

/** Takes every link click inside the root's preview (capture phase); answers the function that stops it. */
export function interceptPreviewLinks(
  root: HTMLElement,
  open: (address: string) => Promise<unknown> = openExternal,
): () => void {
  const handle = (event: MouseEvent) => {
    if (event.type === 'auxclick' && event.button !== 1) return;
    const target = event.target;
    if (!(target instanceof Element)) return;
    const container = target.closest(LINK_CONTAINERS);
    if (!container || !root.contains(container)) return;
    const link = target.closest('a[href]');
    if (!link || !container.contains(link)) return;
    // Also an empty href: the web view would load the page's own address again, losing the text.
    event.preventDefault();
    event.stopPropagation();
    const action = linkAction(link.getAttribute('href') ?? '');
    if (action.kind === 'anchor') scrollToAnchor(container, action.id);
    else if (action.kind === 'external')
      open(action.address).catch((error: unknown) =>
        console.warn('[dreva-desktop] open external link failed', action.address, error),
      );
  };
  root.addEventListener('click', handle, true);
  root.addEventListener('auxclick', handle, true);
  return () => {
    root.removeEventListener('click', handle, true);
    root.removeEventListener('auxclick', handle, true);
  };
}
