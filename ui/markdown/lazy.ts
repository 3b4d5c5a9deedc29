import type { AstNode } from './ast';
import type { BlockParseContext } from './parser';
import { isIndentedLine } from './columns';
import { isWhitespaceOnly, trimBlankLines } from './common/text';

/** The last leaf block of a node list: a trailing paragraph, or the last node's last leaf. */
export function lastLeafBlock(nodes: readonly AstNode[]): AstNode | undefined {
  if (nodes.length === 0) return undefined;
  const last = nodes[nodes.length - 1];
  if (last.type === 'paragraph') return last;
  if (last.children && last.children.length > 0) return lastLeafBlock(last.children);
  return last;
}

/**
 * Whether line continues the paragraph that ends the content lazily (without its container's
 * marker). The content is parsed as a trial: nodes of it never reach the tree.
 */
export function isLazyContinuation(
  ctx: BlockParseContext,
  contentLines: readonly string[],
  line: string,
  parseBlocks: (lines: readonly string[]) => AstNode[],
): boolean {
  if (contentLines.length === 0) return false;
  if (ctx.canStrongBreak([line], 0) && !isIndentedLine(line)) return false;
  const parse = parseBlocks === ctx.parseBlocks ? ctx.parseTrialBlocks : parseBlocks;
  return lastLeafBlock(parse(contentLines))?.type === 'paragraph';
}

/** Runs work one container level deeper; the level is restored even when work throws. */
export function withContainer<T>(ctx: BlockParseContext, work: () => T): T {
  ctx.enterContainer();
  try {
    return work();
  } finally {
    ctx.exitContainer();
  }
}

/** Whether trimBlankLines takes line off an end of a content list (it is white space only). */
export function isBlankAtEnd(line: string): boolean {
  return isWhitespaceOnly(line);
}

/**
 * A container's content lines from the first non-blank one, with blank lines at the end
 * trimmed as trimBlankLines trims them: the list itself unless it ends blank (then a copy), so
 * that the lazy test of the next line can build on the trials of this one.
 */
export function trimmedTrialLines(trialLines: readonly string[]): readonly string[] {
  const endsBlank = trialLines.length > 0 && isBlankAtEnd(trialLines[trialLines.length - 1]);
  return endsBlank ? trimBlankLines(trialLines) : trialLines;
}
