import { decodeEntities, unescapeBackslashes } from '../../markdown/common/url';
import { parseLineSpecs } from './line-spec';

/** What a fence's info string says beyond the language. */
export interface CodeInfo {
  lang: string;
  highlightLines: number[];
  title: string;
  collapsedLines: boolean;
  collapsedMaxLines?: number;
}

const FENCE_LINE = /^ {0,3}(?:`{3,}([^`]*)|~{3,}(.*))$/;
const COLLAPSE_FLAG = /:collapsed-lines(?:=\d+)?/gi;
const COLLAPSE_TEST = /:collapsed-lines/i;
const COLLAPSE_COUNT = /:collapsed-lines=(\d+)/i;
const LANG_WITH_SPEC = /^([^{]*?)\{([^}]+)\}$/;
const TITLE_ATTRS = /\btitle=(?:"[^"]*"|'[^']*'|\S+)/gi;
const TITLE = /\btitle=(?:"([^"]*)"|'([^']*)'|(\S+))/i;
const LINE_GROUPS = /\{([0-9,\-\s]+)\}/g;

const decode = (text: string): string => decodeEntities(unescapeBackslashes(text));

/**
 * The language of a fence line that names one and nothing else, in letters, digits and "_+#.-"
 * (what nearly every fence says), or null for any other line. The patterns below read such a
 * line the same way; this skips their copies and matches.
 */
function plainLanguage(line: string): string | null {
  let i = 0;
  while (i < 3 && line[i] === ' ') i++;
  const fenceChar = line[i];
  if (fenceChar !== '`' && fenceChar !== '~') return null;
  const run = i;
  while (line[i] === fenceChar) i++;
  if (i - run < 3) return null;
  while (line[i] === ' ' || line[i] === '\t') i++;
  const start = i;
  while (i < line.length && isPlainLanguageChar(line.charCodeAt(i))) i++;
  const end = i;
  while (line[i] === ' ' || line[i] === '\t') i++;
  return i === line.length ? line.slice(start, end) : null;
}

function isPlainLanguageChar(code: number): boolean {
  return (
    (code >= 0x61 && code <= 0x7a) ||
    (code >= 0x41 && code <= 0x5a) ||
    (code >= 0x30 && code <= 0x39) ||
    code === 0x5f ||
    code === 0x2b ||
    code === 0x23 ||
    code === 0x2e ||
    code === 0x2d
  );
}

/** Reads language, highlighted lines, title and collapse request from a fence line; null when it is no fence. */
export function parseCodeInfo(fenceLine: string): CodeInfo | null {
  const plain = plainLanguage(fenceLine);
  if (plain !== null) return { lang: plain, highlightLines: [], title: '', collapsedLines: false };
  const fence = FENCE_LINE.exec(fenceLine);
  if (!fence) return null;
  const info = (fence[1] ?? fence[2] ?? '').trim();
  const space = info.search(/\s/);
  const firstWord = space < 0 ? info : info.slice(0, space);
  const rest = space < 0 ? '' : info.slice(space).trim();

  const head = decode(firstWord).replace(COLLAPSE_FLAG, '').trim();
  const withSpec = LANG_WITH_SPEC.exec(head);
  const lang = withSpec ? withSpec[1] : head;
  const specs = withSpec ? [withSpec[2]] : [];
  for (const group of rest.replace(TITLE_ATTRS, '').trim().matchAll(LINE_GROUPS)) specs.push(group[1]);

  const title = TITLE.exec(info);
  const result: CodeInfo = {
    lang,
    highlightLines: parseLineSpecs(specs),
    title: title ? decode(title[1] ?? title[2] ?? title[3]) : '',
    collapsedLines: COLLAPSE_TEST.test(info),
  };
  const count = COLLAPSE_COUNT.exec(info);
  if (count) result.collapsedMaxLines = Number(count[1]);
  return result;
}
