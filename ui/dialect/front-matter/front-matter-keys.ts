import { WHITESPACE_CHARS } from '../../markdown/common/text';

/** Store key of the front matter mapping. */
export const FRONT_MATTER_KEY = 'frontMatter';
/** Node type of the front matter block. */
export const FRONT_MATTER_TYPE = 'frontmatter';

const FENCE = /^---(?:[ \t]|$)/;
const TRAILING_WHITESPACE = new RegExp(`[${WHITESPACE_CHARS}]+$`);

/** Whether a line opens or closes front matter: exactly three hyphens at column 0, then a blank or the end. */
export function isFrontMatterFence(line: string): boolean {
  return FENCE.test(line.replace(TRAILING_WHITESPACE, ''));
}
