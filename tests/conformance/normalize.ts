import { parseFragment, type DefaultTreeAdapterMap } from 'parse5';

type Node = DefaultTreeAdapterMap['node'];
type Element = DefaultTreeAdapterMap['element'];

// Elements around which white space carries no meaning when the results are compared.
const BLOCK_ELEMENTS = new Set(
  (
    'article header aside hgroup blockquote hr iframe body li map button object canvas ol caption ' +
    'output col p colgroup pre dd progress div section dl table td dt tbody embed textarea fieldset ' +
    'tfoot figcaption th figure thead footer tr form ul h1 h2 h3 h4 h5 h6 video script style'
  ).split(' '),
);
const VOID_ELEMENTS = new Set(
  'area base br col embed hr img input link meta param source track wbr'.split(' '),
);

const escapeText = (text: string): string =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const escapeAttr = (text: string): string => escapeText(text).replace(/"/g, '&quot;');

/**
 * The comparison form of HTML: parsed as a browser parses it, attributes sorted, white space
 * collapsed outside pre and dropped next to block elements.
 */
export function normalizeHtml(html: string): string {
  let out = '';
  let stripNext = true;
  const blockEdge = (): void => {
    out = out.replace(/\s+$/, '');
    stripNext = true;
  };
  const visit = (node: Node, inPre: boolean): void => {
    if (node.nodeName === '#text') {
      let text = (node as DefaultTreeAdapterMap['textNode']).value;
      if (!inPre) text = text.replace(/\s+/g, ' ');
      if (stripNext && !inPre) text = text.replace(/^\s+/, '');
      if (text !== '') stripNext = false;
      out += escapeText(text);
      return;
    }
    if (node.nodeName === '#comment') {
      out += `<!--${(node as DefaultTreeAdapterMap['commentNode']).data}-->`;
      return;
    }
    if ('tagName' in node) {
      const el = node as Element;
      const block = BLOCK_ELEMENTS.has(el.tagName);
      if (block) blockEdge();
      const attrs = [...el.attrs]
        .map((a) => (a.prefix ? `${a.prefix}:${a.name}` : a.name) + `="${escapeAttr(a.value)}"`)
        .sort();
      out += `<${el.tagName}${attrs.map((a) => ' ' + a).join('')}>`;
      stripNext = block;
      const children =
        el.tagName === 'template'
          ? (el as DefaultTreeAdapterMap['template']).content.childNodes
          : el.childNodes;
      for (const child of children) visit(child, inPre || el.tagName === 'pre');
      if (!VOID_ELEMENTS.has(el.tagName)) {
        if (block) blockEdge();
        out += `</${el.tagName}>`;
        stripNext = block;
      }
      return;
    }
    if ('childNodes' in node) for (const child of node.childNodes) visit(child, inPre);
  };
  visit(parseFragment(html), false);
  return out.trim();
}
