import { MarkdownTransformer, type TransformerOptions } from '../../markdown/transformer';
import { DEFAULT_TABLES } from '../tables';

/** Renders a Markdown text with a default transformer; for tests of the dialect's renderers. */
export function renderMarkdown(source: string, options: TransformerOptions = {}): string {
  const md = new MarkdownTransformer({ tables: DEFAULT_TABLES, ...options });
  return md.render(md.parse(source));
}

/** Joins lines with line feeds, so test sources read one line per row. */
export function md(...lines: string[]): string {
  return lines.join('\n');
}
