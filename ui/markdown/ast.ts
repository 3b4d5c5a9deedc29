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

/** Builds a node; arguments that are not given leave their fields undefined. */
export function createNode(
  type: string,
  length: number,
  value?: string,
  children?: AstNode[],
  props?: NodeProps,
): AstNode {
  // Every node has one shape, so the walks over a tree (finalizers, slugs, render) read its
  // fields from one hidden class instead of one per combination of fields given.
  return { type, value, length, props, children };
}

/** Whether a node renders to nothing and is never mounted. */
export function isInvisible(node: AstNode): boolean {
  return node.props?.invisible === true || node.type === BLANK_LINE;
}

/** Type of a line that no parser takes. */
export const BLANK_LINE = 'blank_line';
/** Type of the document's root node. */
export const ROOT = 'root';
