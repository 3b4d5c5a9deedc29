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

// YAML anchors can make a value contain itself; a reference back to an enclosing value is left
// out, so such a document renders instead of overflowing or throwing.
function compactJson(value: object): string {
  const ancestors: unknown[] = [];
  return JSON.stringify(value, function (this: unknown, _key: string, item: unknown) {
    if (typeof item !== 'object' || item === null) return item;
    while (ancestors.length > 0 && ancestors[ancestors.length - 1] !== this) ancestors.pop();
    if (ancestors.includes(item)) return undefined;
    ancestors.push(item);
    return item;
  });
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
