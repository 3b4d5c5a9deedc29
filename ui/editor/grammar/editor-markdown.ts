import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { LanguageSupport } from '@codemirror/language';
import type { MarkdownParser } from '@lezer/markdown';
import { boundedParser } from './bounded-work';
import { commentBlockSyntaxExtension } from './comment-block-syntax';
import { inlineSyntaxExtension } from './inline-syntax';
import { mathBlockSyntaxExtension } from './math-block-syntax';
import { withSteppedReuse } from './stepped-reuse';

/** The editor's Markdown language: GFM with sub-, superscript and emoji, plus the dialect's grammar. */
export function editorMarkdown(): LanguageSupport {
  const support = markdown({
    base: markdownLanguage,
    extensions: [mathBlockSyntaxExtension, commentBlockSyntaxExtension, inlineSyntaxExtension],
  });
  const parser = boundedParser(support.language.parser as MarkdownParser);
  return new LanguageSupport(withSteppedReuse(support.language, parser), support.support);
}
