import type { AstNode } from '../markdown/ast';

/** One child of the root with its 0-based, end-exclusive line range. */
export interface TopEntry {
  node: AstNode;
  hash: string;
  startLine: number;
  endLine: number;
  childIndex: number;
}

/** The block id of a node, or "" when it has none. */
export function blockIdOf(node: AstNode): string {
  const id = node.props?.id;
  return typeof id === 'string' ? id : '';
}

/** Every child of the root, hidden ones included, with line ranges from the running length sum. */
export function listTopBlocks(root: AstNode | null | undefined): TopEntry[] {
  const entries: TopEntry[] = [];
  let line = 0;
  (root?.children ?? []).forEach((node, childIndex) => {
    const len = typeof node.length === 'number' && node.length > 0 ? node.length : 0;
    entries.push({ node, hash: blockIdOf(node), startLine: line, endLine: line + len, childIndex });
    line += len;
  });
  return entries;
}

/** Whether a node renders nothing and is never mounted. */
export function isHiddenNode(node: AstNode): boolean {
  return node.props?.invisible === true || node.type === 'blank_line';
}
