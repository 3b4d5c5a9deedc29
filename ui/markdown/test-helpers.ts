import type { AstNode } from './ast';
import { CORE_TABLES } from './tables';
import { MarkdownTransformer, type TransformerOptions } from './transformer';

/** HTML of a whole document with a fresh transformer (slugs on unless told otherwise). */
export function renderMarkdown(text: string, options: TransformerOptions = {}): string {
  const transformer = new MarkdownTransformer({ syntaxOptions: { atx_heading: { slug: true } }, ...options });
  return transformer.render(transformer.parse(text));
}

/** A compact picture of inline nodes: em(...), strong(...), other types by name, text as is. */
export function inlineShape(nodes: readonly AstNode[] | undefined): string {
  return (nodes ?? [])
    .map((node) => {
      if (node.type === 'text') return node.value ?? '';
      if (node.type === 'emphasis') return `em(${inlineShape(node.children)})`;
      if (node.type === 'strong') return `strong(${inlineShape(node.children)})`;
      if (node.type === 'code_span') return `code(${node.value})`;
      return `${node.type}(${inlineShape(node.children)})`;
    })
    .join('');
}

/** The inline shape of a one-paragraph document, parsed by the core parsers alone. */
export function paragraphShape(text: string): string {
  const transformer = new MarkdownTransformer({ tables: CORE_TABLES });
  const root = transformer.parse(text);
  return inlineShape(root.children?.[0]?.children);
}
