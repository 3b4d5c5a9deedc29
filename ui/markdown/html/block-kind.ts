import { matchCloseTag, matchOpenTag, scanTagName } from './html-match';

/** The kinds of HTML block, tested in this order. */
export type HtmlBlockKind = 1 | 2 | 3 | 4 | 5 | 6 | 7;

/** Tag names that open a kind-6 block. */
export const HTML_BLOCK_TAGS: ReadonlySet<string> = new Set(
  (
    'address article aside base basefont blockquote body caption center col colgroup dd details dialog ' +
    'dir div dl dt fieldset figcaption figure footer form frame frameset h1 h2 h3 h4 h5 h6 head header ' +
    'hr html iframe legend li link main menu menuitem nav noframes ol optgroup option p param section ' +
    'source summary table tbody td tfoot th thead title tr track ul'
  ).split(' '),
);

/** Elements of kind 1, whose block runs to their closing tag. */
const RAW_BLOCK_TAGS = ['script', 'pre', 'style', 'textarea'];

/** The text whose presence on a line ends a block of kinds 1 to 5. */
export const HTML_BLOCK_END: Readonly<Record<1 | 2 | 3 | 4 | 5, RegExp>> = {
  1: /<\/(?:script|pre|style|textarea)>/i,
  2: /-->/,
  3: /\?>/,
  4: />/,
  5: /\]\]>/,
};

const isBlockTagEnd = (ch: string | undefined): boolean =>
  ch === undefined || ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r' || ch === '>';

/** The kind of HTML block a line starts, or null. */
export function htmlBlockKind(line: string): HtmlBlockKind | null {
  let i = 0;
  while (i < 3 && line[i] === ' ') i++;
  if (line[i] !== '<') return null;
  const rest = line.slice(i);
  const lower = rest.toLowerCase();
  for (const tag of RAW_BLOCK_TAGS) {
    if (lower.startsWith('<' + tag) && isBlockTagEnd(rest[tag.length + 1])) return 1;
  }
  if (rest.startsWith('<!--')) return 2;
  if (rest.startsWith('<?')) return 3;
  if (/^<![A-Z]/.test(rest)) return 4;
  if (rest.startsWith('<![CDATA[')) return 5;
  const nameStart = rest[1] === '/' ? 2 : 1;
  const nameEnd = scanTagName(rest, nameStart);
  if (nameEnd > nameStart && HTML_BLOCK_TAGS.has(lower.slice(nameStart, nameEnd))) {
    const after = rest[nameEnd];
    if (isBlockTagEnd(after) || after === '/') return 6;
  }
  const tagEnd = nameStart === 2 ? matchCloseTag(rest, 0) : matchOpenTag(rest, 0);
  if (tagEnd > 0 && /^[ \t\r\n]*$/.test(rest.slice(tagEnd))) return 7;
  return null;
}
