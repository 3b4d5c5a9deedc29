/** Back-link label read by screen readers. */
export const FOOTNOTE_BACKREF_LABEL = '返回引用';
/** Back-link text: the return arrow in its text presentation. */
export const FOOTNOTE_BACKREF_TEXT = '\u21a9\ufe0e';

/** The anchor id of a reference: the first one of note N plain, later ones with their count. */
export function footnoteRefAnchorId(num: number, refIndex: number): string {
  return refIndex > 1 ? `footnote-ref-${num}-${refIndex}` : `footnote-ref-${num}`;
}

/** The back link of note N, pointing at its first reference. */
export function footnoteBackrefHtml(num: number): string {
  return `<a href="#${footnoteRefAnchorId(num, 1)}" class="dreva-footnote-backref" aria-label="${FOOTNOTE_BACKREF_LABEL}">${FOOTNOTE_BACKREF_TEXT}</a>`;
}

/** Puts the back link into a note's HTML: inside its final paragraph, or in a paragraph of its own. */
export function appendFootnoteBackref(html: string, num: number): string {
  const link = footnoteBackrefHtml(num);
  if (html === '') return `<p>${link}</p>`;
  if (html.endsWith('</p>')) return `${html.slice(0, -'</p>'.length)} ${link}</p>`;
  return `${html}\n<p>${link}</p>`;
}
