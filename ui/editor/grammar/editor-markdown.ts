import { markdownKeymap, markdownLanguage, pasteURLAsLink } from '@codemirror/lang-markdown';
import { LanguageSupport } from '@codemirror/language';
import { Prec } from '@codemirror/state';
import { keymap } from '@codemirror/view';
import { type MarkdownParser, parseCode } from '@lezer/markdown';
import { boundedParser } from './bounded-work';
import { commentBlockSyntaxExtension } from './comment-block-syntax';
import { inlineSyntaxExtension } from './inline-syntax';
import { mathBlockSyntaxExtension } from './math-block-syntax';
import { withSteppedReuse } from './stepped-reuse';

/**
 * The editor's Markdown language: GFM with sub-, superscript and emoji, plus the dialect's grammar.
 * With HTML's support (`markdownHtml`), the HTML in the text, and the scripts and styles in it, is
 * parsed and highlighted as such, and HTML's editing help comes with it. Section folding and tag
 * completion are left out: the editor offers neither.
 */
export function editorMarkdown(html?: LanguageSupport): LanguageSupport {
  const parser = (markdownLanguage.parser as MarkdownParser).configure([
    [mathBlockSyntaxExtension, commentBlockSyntaxExtension, inlineSyntaxExtension],
    html ? parseCode({ htmlParser: html.language.parser }) : [],
  ]);
  return new LanguageSupport(withSteppedReuse(markdownLanguage, boundedParser(parser)), [
    html ? html.support : [],
    pasteURLAsLink,
    Prec.high(keymap.of(markdownKeymap)),
  ]);
}
