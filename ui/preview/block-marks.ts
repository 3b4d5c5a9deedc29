import type { AstNode } from '../markdown';
import { FOOTNOTE_REF_TYPE } from '../dialect/footnotes/footnote-keys';

/**
 * What a block's HTML takes from the rest of the document although its own lines did not change:
 * footnote numbers and positions, and heading slugs, in document order.
 */
export function blockMarks(node: AstNode): string {
  const marks: string[] = [];
  const walk = (n: AstNode) => {
    if (n.type === FOOTNOTE_REF_TYPE)
      marks.push(`${String(n.props?.num ?? '')}.${String(n.props?.refIndex ?? '')}`);
    else if (typeof n.props?.slug === 'string') marks.push(`#${n.props.slug}`);
    for (const child of n.children ?? []) walk(child);
  };
  walk(node);
  return marks.join(',');
}
