const TOKEN = /<\/?[A-Za-z][^>]*>|\n|[^<\n]+|</g;

/** Splits highlighter HTML at line feeds so that every line closes and reopens the elements open across it. */
export function splitHighlightedLines(html: string): string[] {
  const open: string[] = [];
  const lines: string[] = [];
  let line = '';
  for (const [token] of html.matchAll(TOKEN)) {
    if (token === '\n') {
      for (let i = open.length - 1; i >= 0; i--) line += `</${tagName(open[i])}>`;
      lines.push(line);
      line = open.join('');
    } else if (token.startsWith('</')) {
      // highlighter output is balanced, so the end tag closes the innermost element
      open.pop();
      line += token;
    } else if (token.length > 1 && token.startsWith('<')) {
      open.push(token);
      line += token;
    } else {
      line += token;
    }
  }
  lines.push(line);
  return lines;
}

function tagName(startTag: string): string {
  return /^<([A-Za-z][^\s/>]*)/.exec(startTag)?.[1] ?? 'span';
}
