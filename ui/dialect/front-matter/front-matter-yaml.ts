import { isAlias, isMap, isScalar, isSeq, parseDocument, type Document } from 'yaml';
import { trimWhitespace } from '../../markdown/common/text';
import { isFrontMatterFence } from './front-matter-keys';
import { isMapping, KEY_ORDER, type FrontMatter } from './front-matter-value';

export { isFrontMatterFence };

/** The mapping of the YAML text between the fences; the empty mapping for anything else. */
export function parseFrontMatterYaml(lines: readonly string[]): FrontMatter {
  if (holdsSecondDocument(lines)) return {};
  const text = trimWhitespace(lines.join('\n'));
  if (text === '') return {};
  try {
    const doc = parseDocument(text);
    if (doc.errors.length > 0) return {};
    const value: unknown = doc.toJS();
    if (!isMapping(value)) return {};
    recordKeyOrder(doc.contents, value, doc, new WeakSet());
    return value;
  } catch {
    return {};
  }
}

const DOCUMENT_END = /^\.\.\.(?:[ \t]|$)/;

/**
 * Whether a document end marker is followed by a line that starts with text at column 0: the
 * start of a second document, which makes the YAML an error. Front matter closed by "..." runs
 * on to the next "---" through the prose, often a long way: such text is not parsed at all.
 */
export function holdsSecondDocument(lines: readonly string[]): boolean {
  let ended = false;
  for (const line of lines) {
    if (DOCUMENT_END.test(line)) ended = true;
    else if (ended && line !== '' && !LINE_START_NO_CONTENT.includes(line[0])) return true;
  }
  return false;
}

// Indentation, comments and directives are no content of a document at column 0.
const LINE_START_NO_CONTENT = ' \t#%';

// The key under which a plain object holds a pair: the scalar key's value as text.
function pairKey(key: unknown): string | undefined {
  if (!isScalar(key)) return undefined;
  return key.value === null || key.value === undefined ? '' : String(key.value);
}

// Walks the YAML nodes beside the values they became, noting each mapping's keys in order.
function recordKeyOrder(node: unknown, value: unknown, doc: Document, seen: WeakSet<object>): void {
  const source = isAlias(node) ? node.resolve(doc) : node;
  if (typeof value !== 'object' || value === null || seen.has(value)) return;
  seen.add(value);
  if (isSeq(source) && Array.isArray(value)) {
    source.items.forEach((item, i) => recordKeyOrder(item, value[i], doc, seen));
  } else if (isMap(source) && isMapping(value)) {
    const keys = source.items.map((pair) => pairKey(pair.key));
    const own = new Set(Object.keys(value));
    const named = new Set(keys);
    if (keys.every((key) => key !== undefined && own.has(key)) && named.size === own.size)
      KEY_ORDER.set(value, keys as string[]);
    source.items.forEach((pair, i) => {
      const key = keys[i];
      if (key !== undefined && Object.prototype.hasOwnProperty.call(value, key))
        recordKeyOrder(pair.value, value[key], doc, seen);
    });
  }
}
