// A document's element with a name (or, for some elements, an id) becomes a property of the
// page's document and window. Such a value must never replace what the editor's own code calls,
// like document.createElement.

/** Elements the document also exposes by their id. */
const EXPOSED_BY_ID_ON_DOCUMENT: ReadonlySet<string> = new Set(['embed', 'form', 'iframe', 'img', 'object']);

// Where no DOM is at hand (tests, tools run under Node), the document members the code relies on.
const DOCUMENT_MEMBERS_WITHOUT_DOM: ReadonlySet<string> = new Set([
  'activeElement',
  'body',
  'cookie',
  'createElement',
  'createElementNS',
  'createEvent',
  'createRange',
  'createTextNode',
  'createTreeWalker',
  'defaultView',
  'documentElement',
  'elementFromPoint',
  'execCommand',
  'fonts',
  'forms',
  'getElementById',
  'getElementsByClassName',
  'getElementsByTagName',
  'getSelection',
  'hasFocus',
  'head',
  'images',
  'implementation',
  'importNode',
  'links',
  'location',
  'ownerDocument',
  'querySelector',
  'querySelectorAll',
  'readyState',
  'scripts',
  'styleSheets',
  'title',
  'visibilityState',
  'write',
]);

function isDocumentMember(value: string): boolean {
  const doc = (globalThis as { document?: object }).document;
  // The prototype, not the document itself: the document also holds the named elements of the
  // current preview, and the answer must not depend on what is shown at the moment.
  if (doc) return value in Object.getPrototypeOf(doc) || value === 'location';
  return DOCUMENT_MEMBERS_WITHOUT_DOM.has(value);
}

// The window's own members cannot be shadowed by named elements; what it inherits can.
function isInheritedWindowMember(value: string): boolean {
  const target = (globalThis as { EventTarget?: { prototype: object } }).EventTarget;
  return value in Object.prototype || (target !== undefined && value in target.prototype);
}

/** Whether an id or name attribute with this value would shadow a property of document or window. */
export function shadowsPageProperty(tag: string, attribute: string, value: string): boolean {
  if (attribute !== 'id' && attribute !== 'name') return false;
  if (value === '') return false;
  if (isInheritedWindowMember(value)) return true;
  if (attribute === 'id' && !EXPOSED_BY_ID_ON_DOCUMENT.has(tag)) return false;
  return isDocumentMember(value);
}
