/** Class of every element that holds rendered document content; document style sheets apply inside it alone. */
export const DOCUMENT_CLASS = 'dreva-document';
