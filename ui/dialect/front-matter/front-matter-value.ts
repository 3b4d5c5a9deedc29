/** The front matter mapping as the YAML parser gives it. */
export type FrontMatter = Record<string, unknown>;

const hasOwn = (value: object, key: string): boolean => Object.prototype.hasOwnProperty.call(value, key);

/** A plain mapping (not a list, not null). */
export function isMapping(value: unknown): value is FrontMatter {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const DECIMAL_INDEX = /^\d+$/;

// Only own keys and decimal list indexes count: a plain look-up would find "constructor",
// "__proto__" or a list's "length" and show something the document never wrote.
function step(current: unknown, segment: string): unknown {
  if (Array.isArray(current)) {
    if (!DECIMAL_INDEX.test(segment)) return undefined;
    const index = Number(segment);
    return index < current.length ? current[index] : undefined;
  }
  if (isMapping(current)) return hasOwn(current, segment) ? current[segment] : undefined;
  return undefined;
}

/** The value at a dotted path of the mapping, or undefined when the path names nothing. */
export function resolveFrontMatterPath(frontMatter: unknown, path: string): unknown {
  if (!isMapping(frontMatter) || path === '') return undefined;
  let current: unknown = frontMatter;
  for (const segment of path.split('.')) {
    current = step(current, segment);
    if (current === undefined) return undefined;
  }
  return current;
}

/**
 * The document order of the keys of mappings read from YAML: a plain object lists keys that
 * look like array indexes first, whatever their place in the document.
 */
export const KEY_ORDER = new WeakMap<object, readonly string[]>();

// Compact JSON with the keys of each mapping in document order. YAML anchors can make a value
// contain itself; a reference back to an enclosing value is left out, so such a document
// renders instead of overflowing or throwing.
function compactJson(value: unknown, enclosing: unknown[] = []): string | undefined {
  if (typeof value !== 'object' || value === null) return JSON.stringify(value);
  if (enclosing.includes(value)) return undefined;
  enclosing.push(value);
  try {
    if (Array.isArray(value))
      return `[${value.map((item) => compactJson(item, enclosing) ?? 'null').join(',')}]`;
    const mapping = value as FrontMatter;
    const parts: string[] = [];
    for (const key of KEY_ORDER.get(mapping) ?? Object.keys(mapping)) {
      const text = compactJson(mapping[key], enclosing);
      if (text !== undefined) parts.push(`${JSON.stringify(key)}:${text}`);
    }
    return `{${parts.join(',')}}`;
  } finally {
    enclosing.pop();
  }
}

/** The text a front-matter value shows as, or undefined when it has none. */
export function formatFrontMatterValue(
  value: unknown,
  enclosing: readonly unknown[] = [],
): string | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'bigint') return String(value);
  if (typeof value === 'boolean') return value ? 'true' : 'false';
  if (Array.isArray(value)) {
    const parts: string[] = [];
    if (enclosing.includes(value)) return undefined;
    const path = [...enclosing, value];
    for (const item of value) {
      const text = formatFrontMatterValue(item, path);
      if (text !== undefined && text !== '') parts.push(text);
    }
    return parts.join(', ');
  }
  if (isMapping(value)) return enclosing.includes(value) ? undefined : compactJson(value);
  return String(value);
}
