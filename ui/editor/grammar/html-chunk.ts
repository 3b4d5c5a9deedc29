import type { LanguageSupport } from '@codemirror/language';
import { LazyImport } from '../../core/lazy-import';

/** HTML's support for the editor's Markdown, as its own chunk loaded after the first frame. */
export const markdownHtmlChunk = new LazyImport<LanguageSupport>(() =>
  import('./markdown-html').then((chunk) => chunk.markdownHtml),
);
