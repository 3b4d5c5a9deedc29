import type { AstNode } from './ast';
import type { BlockParseContext } from './parser';
import { isIndentedLine } from './columns';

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
  return lastLeafBlock(parseBlocks(contentLines))?.type === 'paragraph';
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
