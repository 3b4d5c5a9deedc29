/** Attributes of a syntax-tree node; parsers add keys of their own. */
export type NodeProps = Record<string, unknown>;

/** One node of the syntax tree: a block's length counts lines, an inline node's characters. */
export interface AstNode {
  type: string;
  value?: string;
  length: number;
  props?: NodeProps;
  children?: AstNode[];
}

/**
 * Builds a node. Every node has the same five fields (absent ones undefined), so the engines'
 * and renderers' reads of them stay monomorphic and a node is one object with no property store.
 */
export function createNode(
  type: string,
  length: number,
  value?: string,
  children?: AstNode[],
  props?: NodeProps,
): AstNode {
  return { type, value, length, props, children };
}

/** Whether a node renders to nothing and is never mounted. */
export function isInvisible(node: AstNode): boolean {
  // The type first: blank lines are the most common invisible blocks and need no props read.
  return node.type === BLANK_LINE || node.props?.invisible === true;
}

/** Type of a line that no parser takes. */
export const BLANK_LINE = 'blank_line';
/** Type of the document's root node. */
export const ROOT = 'root';
