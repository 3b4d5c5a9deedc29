import { Tag } from '@lezer/highlight';

/** Highlight tags of the dialect's own constructs; none has a parent, so none borrows a standard class. */
export const markdownExtTags = {
  alert: Tag.define(),
  mathBlock: Tag.define(),
  frontmatter: Tag.define(),
  commentBlock: Tag.define(),
  highlight: Tag.define(),
  spoiler: Tag.define(),
  mathInline: Tag.define(),
  inlineComment: Tag.define(),
  containerMark: Tag.define(),
  containerType: Tag.define(),
  htmlAttrs: Tag.define(),
  media: Tag.define(),
  iframe: Tag.define(),
  pageLink: Tag.define(),
  atType: Tag.define(),
  frontmatterMark: Tag.define(),
  containerKey: Tag.define(),
  containerValue: Tag.define(),
  containerParam: Tag.define(),
};
