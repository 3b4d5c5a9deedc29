import { parse } from 'yaml';
import { trimWhitespace, WHITESPACE_CHARS } from '../../markdown/common/text';
import { isMapping, type FrontMatter } from './front-matter-value';

const FENCE = /^---(?:[ \t]|$)/;
const TRAILING_WHITESPACE = new RegExp(`[${WHITESPACE_CHARS}]+$`);

/** Whether a line opens or closes front matter: exactly three hyphens at column 0, then a blank or the end. */
export function isFrontMatterFence(line: string): boolean {
  return FENCE.test(line.replace(TRAILING_WHITESPACE, ''));
}

/** The mapping of the YAML text between the fences; the empty mapping for anything else. */
export function parseFrontMatterYaml(lines: readonly string[]): FrontMatter {
  const text = trimWhitespace(lines.join('\n'));
  if (text === '') return {};
  try {
    const value: unknown = parse(text);
    return isMapping(value) ? value : {};
  } catch {
    return {};
  }
}
