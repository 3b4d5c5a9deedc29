/** Layout keys allowed on a column layout's opener line. */
export const LAYOUT_STYLE_KEYS: ReadonlySet<string> = new Set([
  'gap',
  'align-items',
  'justify-content',
  'flex-wrap',
]);

/** Column keys allowed on a column line. */
export const COLUMN_STYLE_KEYS: ReadonlySet<string> = new Set([
  'width',
  'min-width',
  'max-width',
  'flex',
  'flex-basis',
  'flex-grow',
  'flex-shrink',
  'align-self',
  'order',
]);

const STYLE_PAIR = /([A-Za-z0-9_-]+)=("[^"]*"|'[^']*'|\S+)/g;
// A value that could end the declaration or reach outside it (another rule, a fetch, an old IE
// script hook) is refused whole rather than cleaned.
const UNSAFE_STYLE_VALUE = /[;{}<>]|url\(|expression/i;

function unquote(value: string): string {
  const first = value[0];
  if (value.length >= 2 && (first === '"' || first === "'") && value[value.length - 1] === first) {
    return value.slice(1, -1);
  }
  return value;
}

/** CSS declarations "key:value" joined by ";" from the key=value pairs of a header whose key is allowed. */
export function parseStyleDecls(text: string, allowedKeys: ReadonlySet<string>): string {
  const kept: string[] = [];
  for (const match of text.matchAll(STYLE_PAIR)) {
    const key = match[1].toLowerCase();
    if (!allowedKeys.has(key)) continue;
    const value = unquote(match[2]).trim();
    if (value === '' || UNSAFE_STYLE_VALUE.test(value)) continue;
    kept.push(`${key}:${value}`);
  }
  return kept.join(';');
}
