// Link clicks of the page. Navigations of document content never take the app's page elsewhere: a
// place in the document scrolls there, web, mail and telephone links open outside, anything else
// does nothing. Elsewhere on the page only a link with target "_blank" to such an address opens
// outside (the dialogs' help links); every other click is the page's.
import { failureText } from '../core/failure-text';
import { isExternalAddress, openExternal } from '../host/external-links';
import { invoke } from '../host/invoke';
import { DOCUMENT_CLASS } from '../markdown';
import { offscreenBlocksOf } from './offscreen-blocks';

const PREVIEW = '.dreva-preview';
const SCROLL_CONTAINERS = `${PREVIEW}, .dreva-ai-mask-global`;
/** The containers whose navigations this handler takes: the preview, the AI overlay, any document copy. */
export const LINK_CONTAINERS = `${SCROLL_CONTAINERS}, .${DOCUMENT_CLASS}`;

/** What a click on a link with this href does. */
export type LinkAction =
  { kind: 'anchor'; id: string } | { kind: 'external'; address: string } | { kind: 'none' };

/** The action of a link's own href text. */
export function linkAction(href: string): LinkAction {
  const address = href.trim();
  if (address.startsWith('#')) return { kind: 'anchor', id: address.slice(1) };
  if (isExternalAddress(address)) return { kind: 'external', address };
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
    const offscreen = offscreenBlocksOf(container);
    if (offscreen?.isActive && container instanceof HTMLElement && el instanceof HTMLElement) {
      // A block out of the layout has no box to scroll into view. The jump is at once: the
      // blocks laid out on the way would end a smooth scroll.
      offscreen.reveal(el);
      return;
    }
    el.scrollIntoView({ behavior: 'smooth', block: 'start' });
    return;
  }
}

/** How a refused or failed external open is told to the user. */
export type ReportOpenFailure = (address: string, error: unknown) => void;

/** Title of the message that a refused external open shows. */
export const OPEN_FAILED_TITLE = '无法打开链接';

const showOpenFailure: ReportOpenFailure = (_address, error) => {
  void invoke('dialog_message', {
    message: `${OPEN_FAILED_TITLE}: ${failureText(error)}`,
    title: OPEN_FAILED_TITLE,
    kind: 'warning',
  }).catch(() => undefined);
};

const XLINK_NS = 'http://www.w3.org/1999/xlink';
const MATHML_NS = 'http://www.w3.org/1998/Math/MathML';

// The element a click on the target follows: the nearest link or image-map area, or a MathML
// element with an href, which the web view follows as a link too.
function linkOf(target: Element): Element | null {
  for (let el: Element | null = target; el; el = el.parentElement) {
    if (el.localName === 'a' || el.localName === 'area') return el;
    if (el.namespaceURI === MATHML_NS && el.hasAttribute('href')) return el;
  }
  return null;
}

// The address text of an element that navigates when clicked: a link, an image-map area, an SVG
// link (href or the older xlink:href) or a MathML link. Null when it does not navigate.
function navigatingHref(el: Element): string | null {
  return el.getAttribute('href') ?? el.getAttributeNS(XLINK_NS, 'href');
}

/**
 * Takes the page's link clicks. At the document's root, in the capture phase, every navigation
 * that document content could start: clicks on links, image-map areas, SVG and MathML links, and
 * form submissions, wherever the program puts document content (the preview, the AI answer, the
 * footnote tooltip, the image overlay). On the body, once a click has passed everything else, a
 * link with target "_blank" elsewhere. Answers the function that stops both.
 */
export function interceptLinkClicks(
  doc: Document = document,
  open: (address: string) => Promise<unknown> = openExternal,
  report: ReportOpenFailure = showOpenFailure,
): () => void {
  const releaseContent = interceptContentLinks(doc.documentElement, open, report);
  const releaseBlank = interceptBlankLinks(doc, open);
  return () => {
    releaseContent();
    releaseBlank();
  };
}

function interceptContentLinks(
  root: HTMLElement,
  open: (address: string) => Promise<unknown>,
  report: ReportOpenFailure,
): () => void {
  const containerOf = (target: EventTarget | null): Element | null => {
    if (!(target instanceof Element)) return null;
    const container = target.closest(LINK_CONTAINERS);
    return container && root.contains(container) ? container : null;
  };
  const handle = (event: MouseEvent) => {
    if (event.type === 'auxclick' && event.button !== 1) return;
    const container = containerOf(event.target);
    if (!container) return;
    const link = linkOf(event.target as Element);
    const href = link && container.contains(link) ? navigatingHref(link) : null;
    if (href === null) return;
    // Also an empty href: the web view would load the page's own address again, losing the text.
    event.preventDefault();
    event.stopPropagation();
    const action = linkAction(href);
    if (action.kind === 'anchor') scrollToAnchor(anchorScope(root, container), action.id);
    else if (action.kind === 'external')
      open(action.address).catch((error: unknown) => {
        console.warn('[dreva-desktop] open external link failed', action.address, error);
        report(action.address, error);
      });
  };
  // A form of a document (a diagram's label, a submit button's formaction) never sends itself.
  const submit = (event: Event) => {
    if (!containerOf(event.target)) return;
    event.preventDefault();
    event.stopPropagation();
  };
  root.addEventListener('click', handle, true);
  root.addEventListener('auxclick', handle, true);
  root.addEventListener('submit', submit, true);
  return () => {
    root.removeEventListener('click', handle, true);
    root.removeEventListener('auxclick', handle, true);
    root.removeEventListener('submit', submit, true);
  };
}

// Where a place in the document is looked for: the preview or AI answer holding the link; from a
// copy of document content outside them (the tooltip, the overlay), the preview.
function anchorScope(root: Element, container: Element): Element {
  if (!container.matches(`.${DOCUMENT_CLASS}`)) return container;
  return container.closest(SCROLL_CONTAINERS) ?? root.querySelector(PREVIEW) ?? container;
}

// The address a click on the target opens outside, or null when the click stays the page's.
function blankLinkAddress(target: EventTarget | null): string | null {
  const link = target instanceof Element ? target.closest('a') : null;
  if (!link || link.target !== '_blank') return null;
  // The resolved address, whose scheme is written in lower case.
  const href = link.href;
  return href !== '' && isExternalAddress(href) ? href : null;
}

function interceptBlankLinks(doc: Document, open: (address: string) => Promise<unknown>): () => void {
  // Bubble phase: a link taken in the capture phase is not opened twice.
  const onClick = (event: Event) => {
    if (event.defaultPrevented) return;
    const address = blankLinkAddress(event.target);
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
