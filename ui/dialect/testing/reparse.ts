import type { AstNode } from '../../markdown/ast';
import type { IncrementalResult } from '../../markdown/incremental/incremental-parser';
import { splitLines } from '../../markdown/split-lines';
import type { MarkdownTransformer } from '../../markdown/transformer';

/**
 * Re-parses the edit from before to after into root the way the preview does: the lines
 * between the last untouched top-level block before the edit and the first one after it.
 * The blocks right at the edit's edges are re-parsed too, so an insertion next to a paragraph
 * does not leave a block that the full parse would have joined.
 */
export function reparse(
  transformer: MarkdownTransformer,
  root: AstNode,
  before: string,
  after: string,
): IncrementalResult {
  const oldLines = splitLines(before);
  const newLines = splitLines(after);
  let prefix = 0;
  while (prefix < oldLines.length && prefix < newLines.length && oldLines[prefix] === newLines[prefix])
    prefix++;
  let suffix = 0;
  while (
    suffix < oldLines.length - prefix &&
    suffix < newLines.length - prefix &&
    oldLines[oldLines.length - 1 - suffix] === newLines[newLines.length - 1 - suffix]
  )
    suffix++;
  const editEnd = oldLines.length - suffix;
  const blocks: { node: AstNode; start: number; end: number }[] = [];
  let line = 0;
  for (const node of root.children ?? []) {
    const length = Math.max(node.length, 0);
    if (typeof node.props?.id === 'string') blocks.push({ node, start: line, end: line + length });
    line += length;
  }
  const prev = blocks.filter((block) => block.end < prefix).pop();
  const next = blocks.find((block) => block.start > editEnd);
  const from = prev ? prev.end : 0;
  const to = next ? newLines.length - (oldLines.length - next.start) : newLines.length;
  return transformer.parseIncremental(root, newLines.slice(from, to), {
    prevHash: prev ? String(prev.node.props!.id) : '',
    nextHash: next ? String(next.node.props!.id) : '',
    previousLine: prev ? newLines[from - 1] : undefined,
  });
}

/** A tree without its random parts (ids, the store), for comparing two parses of one text. */
export function shape(node: AstNode): unknown {
  const props = Object.fromEntries(
    Object.entries(node.props ?? {})
      .filter(([key]) => key !== 'id' && key !== 'store')
      .map(([key, value]) => [
        key,
        Array.isArray(value) ? value.map((v) => shapeValue(v)) : shapeValue(value),
      ]),
  );
  return {
    type: node.type,
    length: node.length,
    value: node.value,
    props,
    children: node.children?.map(shape),
  };
}

function shapeValue(value: unknown): unknown {
  return value && typeof value === 'object' && 'type' in value ? shape(value as AstNode) : value;
}
