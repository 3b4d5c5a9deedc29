import type { AstNode } from '../ast';
import type { InlineParser } from '../parser';

/** The inline parsers a block's marks are asked of. */
export interface InlineParsers {
  getInlineParser(type: string): InlineParser | undefined;
}

/**
 * What a block's HTML takes from the rest of the document although its own lines did not change:
 * the marks of its inline nodes (see `InlineParser.documentMark`) and heading slugs, in document
 * order.
 */
export function blockMarks(parsers: InlineParsers, node: AstNode): string {
  const marks: string[] = [];
  const walk = (n: AstNode) => {
    const mark = parsers.getInlineParser(n.type)?.documentMark(n) ?? null;
    if (mark !== null) marks.push(mark);
    else if (typeof n.props?.slug === 'string') marks.push(`#${n.props.slug}`);
    for (const child of n.children ?? []) walk(child);
  };
  walk(node);
  return marks.join(',');
}
