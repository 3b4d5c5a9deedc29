import type { AstNode } from '../../markdown/ast';

/** The plain text of caption nodes: text values and the text inside nodes with children; the rest drops out. */
export function captionPlainText(nodes: readonly AstNode[] | undefined): string {
  if (!nodes) return '';
  let text = '';
  for (const node of nodes) {
    if (node.type === 'text') text += node.value ?? '';
    else if (node.children) text += captionPlainText(node.children);
  }
  return text;
}
