import { html } from '@codemirror/lang-html';

/** HTML's support as the editor's Markdown takes it: a tag in the text may close far away, or never. */
export const markdownHtml = html({ matchClosingTags: false });
