import { tokenizeHtml } from '../../markdown/html/tokenizer';
import { escapeHtml } from '../../markdown/common/text';

/**
 * Rewrites every a element of rendered HTML as a span with the same attributes but no href.
 * A link card's root is an a, and the browser splits nested anchors: the card would lose its one
 * root element. Ids stay, so a footnote reference inside a card is still its back link's target.
 */
export function anchorsToSpans(html: string): string {
  if (!/<\/?a/i.test(html)) return html;
  let out = '';
  let covered = 0;
  for (const token of tokenizeHtml(html)) {
    covered += token.raw.length;
    if (token.kind === 'startTag' && token.name === 'a') {
      const attrs = token.attrs.filter((attr) => attr.name !== 'href').map((attr) => ` ${attr.raw}`);
      out += `<span${attrs.join('')}>`;
    } else if (token.kind === 'endTag' && token.name === 'a') {
      out += '</span>';
    } else {
      out += token.raw;
    }
  }
  // A tag cut off at the end would swallow the card's own closing tags: keep it as text.
  return covered < html.length ? out + escapeHtml(html.slice(covered)) : out;
}
