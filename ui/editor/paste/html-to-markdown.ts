// Converts clipboard HTML to Markdown. Text passes unescaped and attribute values unchecked: the
// preview applies its own safe-URL test when it renders the result.

const DROPPED = new Set(['script', 'style', 'iframe', 'meta', 'link', 'noscript']);
const HEADING = /^h([1-6])$/;

function convertChildren(node: Node): string {
  let out = '';
  for (const child of node.childNodes) out += convertNode(child);
  return out;
}

function convertTable(table: Element): string {
  if (table.querySelector('table, [colspan], [rowspan]')) return table.textContent ?? '';
  const rows = [...table.querySelectorAll('tr')];
  if (rows.length === 0) return '';
  let out = '\n';
  rows.forEach((row, i) => {
    const cells = [...row.children]
      .filter((cell) => cell.localName === 'th' || cell.localName === 'td')
      .map((cell) => convertChildren(cell).replace(/\n/g, ' ').trim());
    out += `| ${cells.join(' | ')} |\n`;
    if (i === 0) out += `| ${cells.map(() => '---').join(' | ')} |\n`;
  });
  return out + '\n';
}

function convertElement(el: Element): string {
  const tag = el.localName.toLowerCase();
  if (DROPPED.has(tag)) return '';
  if (tag === 'table') return convertTable(el);
  const content = () => convertChildren(el);
  switch (tag) {
    case 'strong':
    case 'b':
      return `**${content()}**`;
    case 'em':
    case 'i':
      return `*${content()}*`;
    case 'a':
      return `[${content()}](${el.getAttribute('href') ?? ''})`;
    case 'img':
      return `![${el.getAttribute('alt') ?? ''}](${el.getAttribute('src') ?? ''})`;
    case 'code':
      return '`' + content() + '`';
    case 'pre':
      return '\n```\n' + content() + '\n```\n';
    case 'p':
    case 'div':
      return `\n\n${content()}\n\n`;
    case 'br':
      return '\n';
    case 'li':
      return `- ${content()}\n`;
    case 'ul':
    case 'ol':
      return `\n${content()}\n`;
  }
  const heading = HEADING.exec(tag);
  if (heading) return `\n${'#'.repeat(Number(heading[1]))} ${content()}\n`;
  return content();
}

// WebKit hands the page a copied selection with every space beside a tag boundary written as a
// no-break space, which would otherwise stay in the document, unseen, where the user had spaces.
const NO_BREAK_SPACE = /\u00a0/g;

function convertText(node: Node): string {
  const text = node.nodeValue ?? '';
  return node.parentElement?.closest('pre') ? text : text.replace(NO_BREAK_SPACE, ' ');
}

function convertNode(node: Node): string {
  if (node.nodeType === 3 /* text */) return convertText(node);
  if (node.nodeType === 1 /* element */) return convertElement(node as Element);
  return '';
}

/** The text a clipboard HTML text shows, without its markup. */
export function htmlText(html: string): string {
  return new DOMParser().parseFromString(html, 'text/html').body.textContent ?? '';
}

/** Markdown for a clipboard HTML text; empty when nothing is left. Never throws. */
export function htmlToMarkdown(html: string): string {
  try {
    // A parsed document is inert: its scripts do not run and its images do not load.
    const doc = new DOMParser().parseFromString(html, 'text/html');
    return convertChildren(doc.body)
      .replace(/\n{3,}/g, '\n\n')
      .trim();
  } catch {
    return '';
  }
}
