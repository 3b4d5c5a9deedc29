import { escapeHtml } from '../../markdown/common/text';

/** An href that opens in a new tab without handing the opened page a reference back. */
export function newTabHref(url: string): string {
  return ` href="${escapeHtml(url)}" target="_blank" rel="noopener noreferrer"`;
}

/** A card's title paragraph around rendered inline HTML. */
export function cardTitleHtml(titleHtml: string): string {
  return `<p class="dreva-card__title">${titleHtml}</p>`;
}

/** A card's body wrapper around rendered block HTML. */
export function cardBodyHtml(bodyHtml: string): string {
  return `<div class="dreva-card__body">${bodyHtml}</div>`;
}
