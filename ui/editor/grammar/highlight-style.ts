import type { Extension } from '@codemirror/state';
import { tagHighlighter, tags as t } from '@lezer/highlight';
import { markdownExtTags as ext } from './tags';
import { visibleHighlighter } from './visible-highlighter';

/** Tag to class for the editor; colours come from the stylesheet, so there is no dark variant. */
export const editorHighlightStyle = tagHighlighter([
  { tag: t.heading1, class: 'cm-h1' },
  { tag: t.heading2, class: 'cm-h2' },
  { tag: t.heading3, class: 'cm-h3' },
  { tag: t.heading4, class: 'cm-h4' },
  { tag: t.heading5, class: 'cm-h5' },
  { tag: t.heading6, class: 'cm-h6' },
  { tag: t.heading, class: 'cm-h' },
  { tag: t.emphasis, class: 'cm-em' },
  { tag: t.strong, class: 'cm-strong' },
  { tag: t.strikethrough, class: 'cm-strike' },
  { tag: t.link, class: 'cm-link' },
  { tag: t.url, class: 'cm-url' },
  { tag: t.string, class: 'cm-str' },
  { tag: t.monospace, class: 'cm-code' },
  { tag: t.comment, class: 'cm-comment' },
  { tag: t.quote, class: 'cm-quote' },
  { tag: t.list, class: 'cm-list' },
  { tag: t.contentSeparator, class: 'cm-hr' },
  { tag: t.labelName, class: 'cm-label' },
  { tag: t.atom, class: 'cm-atom' },
  { tag: t.processingInstruction, class: 'cm-mark' },
  { tag: t.escape, class: 'cm-escape' },
  { tag: ext.alert, class: 'cm-ext-alert' },
  { tag: ext.mathBlock, class: 'cm-ext-math-block' },
  { tag: ext.frontmatter, class: 'cm-ext-frontmatter' },
  { tag: ext.commentBlock, class: 'cm-ext-comment-block' },
  { tag: ext.highlight, class: 'cm-ext-highlight' },
  { tag: ext.spoiler, class: 'cm-ext-spoiler' },
  { tag: ext.mathInline, class: 'cm-ext-math-inline' },
  { tag: ext.inlineComment, class: 'cm-ext-inline-comment' },
  { tag: ext.htmlAttrs, class: 'cm-ext-html-attrs' },
  { tag: ext.media, class: 'cm-ext-media' },
  { tag: ext.iframe, class: 'cm-ext-iframe' },
  { tag: ext.containerMark, class: 'cm-ext-container-mark' },
  { tag: ext.containerType, class: 'cm-ext-container-type' },
  { tag: ext.pageLink, class: 'cm-ext-page-link' },
  { tag: ext.atType, class: 'cm-ext-at-type' },
  { tag: ext.frontmatterMark, class: 'cm-ext-frontmatter-mark' },
  { tag: ext.containerKey, class: 'cm-ext-container-key' },
  { tag: ext.containerValue, class: 'cm-ext-container-value' },
  { tag: ext.containerParam, class: 'cm-ext-container-param' },
]);

/** The editor's syntax highlighting, drawn over the blocks in view. */
export function editorHighlighting(): Extension {
  return visibleHighlighter(editorHighlightStyle);
}
