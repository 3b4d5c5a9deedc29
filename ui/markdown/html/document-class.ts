/** Class of every element that holds rendered document content. */
export const DOCUMENT_CLASS = 'dreva-document';

const SCOPE_NAME = /^[a-z][a-z0-9-]*$/;

/**
 * The class of one renderer's box among the document boxes: the style sheets of the documents it
 * renders apply inside that box alone.
 */
export function documentScopeClass(renderer: string): string {
  if (!SCOPE_NAME.test(renderer)) throw new Error(`invalid document scope name: ${JSON.stringify(renderer)}`);
  return `${DOCUMENT_CLASS}--${renderer}`;
}
