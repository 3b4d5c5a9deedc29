/** Matchers of the inline HTML constructs; each gives the index after the construct or −1. */

const isAsciiLetter = (ch: string | undefined): boolean =>
  ch !== undefined && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'));
const isDigit = (ch: string | undefined): boolean => ch !== undefined && ch >= '0' && ch <= '9';
const isTagNameChar = (ch: string | undefined): boolean => isAsciiLetter(ch) || isDigit(ch) || ch === '-';
const isAttrNameStart = (ch: string | undefined): boolean => isAsciiLetter(ch) || ch === '_' || ch === ':';
const isAttrNameChar = (ch: string | undefined): boolean =>
  isAttrNameStart(ch) || isDigit(ch) || ch === '.' || ch === '-';
const isUnquotedValueChar = (ch: string | undefined): boolean => ch !== undefined && !/["'=<>`\s]/.test(ch);
const isSpaceOrTab = (ch: string | undefined): boolean => ch === ' ' || ch === '\t';

function skipWhile(text: string, i: number, test: (ch: string | undefined) => boolean): number {
  while (i < text.length && test(text[i])) i++;
  return i;
}

function endAfter(text: string, from: number, close: string): number {
  const at = text.indexOf(close, from);
  return at < 0 ? -1 : at + close.length;
}

/** The index after a tag name at i (an ASCII letter, then letters, digits and "-"); i when none. */
export function scanTagName(text: string, i: number): number {
  return isAsciiLetter(text[i]) ? skipWhile(text, i + 1, isTagNameChar) : i;
}

/** A CDATA section, a comment or a declaration ("<!" and an upper-case letter) at i. */
export function matchCommentOrDecl(text: string, i: number): number {
  if (text.startsWith('<![CDATA[', i)) return endAfter(text, i + 9, ']]>');
  if (text.startsWith('<!-->', i)) return i + 5;
  if (text.startsWith('<!--->', i)) return i + 6;
  if (text.startsWith('<!--', i)) return endAfter(text, i + 4, '-->');
  const letter = text[i + 2];
  if (text.startsWith('<!', i) && letter !== undefined && letter >= 'A' && letter <= 'Z')
    return endAfter(text, i + 3, '>');
  return -1;
}

/** A processing instruction "<?" ... "?>" at i. */
export function matchProcessingInstruction(text: string, i: number): number {
  return text.startsWith('<?', i) ? endAfter(text, i + 2, '?>') : -1;
}

const isSpaceOrLineEnd = (ch: string | undefined): boolean => isSpaceOrTab(ch) || ch === '\n' || ch === '\r';

/** A closing tag "</name>" at i; spaces and tabs (and line ends, acrossLines) may precede ">". */
export function matchCloseTag(text: string, i: number, acrossLines = false): number {
  if (!text.startsWith('</', i)) return -1;
  const name = scanTagName(text, i + 2);
  if (name === i + 2) return -1;
  const j = skipWhile(text, name, acrossLines ? isSpaceOrLineEnd : isSpaceOrTab);
  return text[j] === '>' ? j + 1 : -1;
}

/** An open tag with its attributes at i; no line end outside quoted values unless acrossLines. */
export function matchOpenTag(text: string, i: number, acrossLines = false): number {
  if (text[i] !== '<') return -1;
  const isSpace = acrossLines ? isSpaceOrLineEnd : isSpaceOrTab;
  let j = scanTagName(text, i + 1);
  if (j === i + 1) return -1;
  for (;;) {
    const afterSpace = skipWhile(text, j, isSpace);
    if (afterSpace === j || !isAttrNameStart(text[afterSpace])) {
      j = afterSpace;
      break;
    }
    j = skipWhile(text, afterSpace + 1, isAttrNameChar);
    const equals = skipWhile(text, j, isSpace);
    if (text[equals] !== '=') continue;
    const v = skipWhile(text, equals + 1, isSpace);
    const quote = text[v];
    if (quote === '"' || quote === "'") {
      const close = text.indexOf(quote, v + 1);
      if (close < 0) return -1;
      j = close + 1;
    } else {
      j = skipWhile(text, v, isUnquotedValueChar);
      if (j === v) return -1;
    }
  }
  j = skipWhile(text, j, isSpace);
  if (text[j] === '/') j++;
  return text[j] === '>' ? j + 1 : -1;
}
