// Texts the program writes into a document's Markdown: file names, tool addresses and what the
// user typed into a dialog come from outside, and a line break, bracket, angle bracket or quote
// in one would otherwise change the Markdown around it. Each is written so that the engine reads
// back exactly the text given (line breaks, which the places these go cannot hold, as blanks).

const LINE_BREAKS = /[\r\n]+/g;

/**
 * A text for a link's brackets or a line of prose: line breaks become blanks; backslashes,
 * brackets, angle brackets, backquotes and ampersands (which would start a character reference)
 * get a backslash.
 */
export function escapeLinkText(text: string): string {
  return text.replace(LINE_BREAKS, ' ').replace(/[\\[\]<>`&]/g, '\\$&');
}

/** An address for a link's parentheses: blanks and controls percent-encoded, parentheses, angle brackets and backslashes escaped. */
export function escapeLinkDestination(url: string): string {
  return url
    .replace(
      /[\u0000-\u0020\u007f]/g,
      (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'),
    )
    .replace(/[\\()<>]/g, '\\$&');
}

/** A title for a link's double quotes: line breaks become blanks; backslashes and double quotes get a backslash. */
export function escapeLinkTitle(title: string): string {
  return title.replace(LINE_BREAKS, ' ').replace(/[\\"]/g, '\\$&');
}
