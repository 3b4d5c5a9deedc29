import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import type { LanguageSupport } from '@codemirror/language';
import { commentBlockSyntaxExtension } from './comment-block-syntax';
import { inlineSyntaxExtension } from './inline-syntax';
import { mathBlockSyntaxExtension } from './math-block-syntax';

/** The editor's Markdown language: GFM with sub-, superscript and emoji, plus the dialect's grammar. */
export function editorMarkdown(): LanguageSupport {
  return markdown({
    base: markdownLanguage,
    extensions: [mathBlockSyntaxExtension, commentBlockSyntaxExtension, inlineSyntaxExtension],
  });
}
