import { parseFragment, type DefaultTreeAdapterMap } from 'parse5';

type Node = DefaultTreeAdapterMap['node'];
type Element = DefaultTreeAdapterMap['element'];

const ACTIVE_TAGS = ['script', 'iframe', 'object', 'embed', 'base', 'meta', 'link', 'form', 'noscript'];
const URL_ATTRIBUTES = ['href', 'src', 'poster', 'xlink:href', 'action', 'formaction', 'data', 'srcdoc'];
const LOADING_ATTRIBUTES = ['srcdoc', 'action', 'formaction'];
const UNSAFE_URL = /^(javascript|vbscript|data|about|blob):/i;
// Members that named elements of a document must not replace: the document's (which it exposes
// by name, and for a few elements by id), and what the window inherits (exposed by any id).
const DOCUMENT_MEMBERS = ['createElement', 'getElementById', 'querySelector', 'body'];
const EXPOSED_BY_ID = ['embed', 'form', 'iframe', 'img', 'object'];
const INHERITED_WINDOW_MEMBERS = ['addEventListener', 'toString'];

/** What a browser would build from the HTML and find dangerous in it. */
export function findActiveContent(html: string, scriptingEnabled: boolean): string[] {
  const found: string[] = [];
  const visit = (node: Node): void => {
    if ('tagName' in node) {
      const el = node as Element;
      if (ACTIVE_TAGS.includes(el.tagName)) found.push(`<${el.tagName}>`);
      for (const attr of el.attrs) {
        const name = ((attr.prefix ? `${attr.prefix}:` : '') + attr.name).toLowerCase();
        if (name.startsWith('on') || LOADING_ATTRIBUTES.includes(name)) found.push(`${el.tagName} ${name}`);
        const value = attr.value.replace(/[\t\n\r]/g, '').replace(/^[\u0000-\u0020]+/, '');
        if (URL_ATTRIBUTES.includes(name) && UNSAFE_URL.test(value)) {
          found.push(`${el.tagName} ${name}=${attr.value}`);
        }
        if (['animate', 'set'].includes(el.tagName) && name === 'attributename') {
          if (/href/i.test(attr.value)) found.push(`${el.tagName} animating ${attr.value}`);
        }
        const exposed = name === 'name' || (name === 'id' && EXPOSED_BY_ID.includes(el.tagName));
        if (
          (exposed && DOCUMENT_MEMBERS.includes(attr.value)) ||
          ((name === 'name' || name === 'id') && INHERITED_WINDOW_MEMBERS.includes(attr.value))
        ) {
          found.push(`${el.tagName} ${name}=${attr.value}`);
        }
      }
      const content = (el as DefaultTreeAdapterMap['template']).content;
      if (el.tagName === 'template' && content) visit(content);
    }
    if ('childNodes' in node) for (const child of node.childNodes) visit(child);
  };
  visit(parseFragment(html, { scriptingEnabled }));
  return found;
}

/** Every way a browser might read the output: alone, with scripting off, inside SVG and MathML. */
export function readings(html: string): string[] {
  return [
    ...findActiveContent(html, true),
    ...findActiveContent(html, false),
    ...findActiveContent(`<svg>${html}</svg>`, true),
    ...findActiveContent(`<math>${html}</math>`, true),
  ];
}
