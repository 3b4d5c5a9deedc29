/** What the directive lines of a field's body say, and the lines that are not directives. */
export interface FieldDirectives {
  fieldType: string;
  defaultValue: string;
  required: boolean;
  optional: boolean;
  deprecated: boolean;
  bodyLines: string[];
}

/** A field's status, from the flags: deprecated over required over optional. */
export type FieldStatus = 'deprecated' | 'required' | 'optional';

const FLAG_DIRECTIVES = {
  '@required': 'required',
  '@optional': 'optional',
  '@deprecated': 'deprecated',
} as const;
const TYPE_DIRECTIVE = /^@type\s+(.+)$/;
const DEFAULT_DIRECTIVE = /^@default\s+(.*)$/;

/** Separates directive lines (at any indentation, anywhere in the body) from the description lines. */
export function parseFieldDirectives(lines: readonly string[]): FieldDirectives {
  const result: FieldDirectives = {
    fieldType: '',
    defaultValue: '',
    required: false,
    optional: false,
    deprecated: false,
    bodyLines: [],
  };
  for (const line of lines) {
    const trimmed = line.trim();
    if (Object.hasOwn(FLAG_DIRECTIVES, trimmed)) {
      result[FLAG_DIRECTIVES[trimmed as keyof typeof FLAG_DIRECTIVES]] = true;
      continue;
    }
    const type = TYPE_DIRECTIVE.exec(trimmed);
    if (type) {
      result.fieldType = type[1].trim();
      continue;
    }
    const fallback = DEFAULT_DIRECTIVE.exec(trimmed);
    if (fallback) {
      result.defaultValue = fallback[1].trim();
      continue;
    }
    result.bodyLines.push(line);
  }
  return result;
}

/** The status a field shows; the optional flag is kept but decides nothing. */
export function fieldStatus(flags: { required: boolean; deprecated: boolean }): FieldStatus {
  if (flags.deprecated) return 'deprecated';
  return flags.required ? 'required' : 'optional';
}
