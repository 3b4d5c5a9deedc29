// The preview as one section of inline-styled elements for the WeChat article editor, laid out off
// screen at the article column's width in the light palette, and put on the clipboard.
import { copyOfRender, findPreviewRender, lightClassName } from './export-document';
import { blendOverWhite, inlineComputedStyles, isDefaultValue, isLocalImageSrc } from './wechat-styles';

/** The width of the WeChat article column in CSS pixels. */
export const WECHAT_COLUMN_WIDTH = 677;

/** Elements that have no place in a pasted article. */
export const wechatRemovedSelectors = [
  '.dreva-copy-code-button',
  '.dreva-code-block__expand',
  'button',
  'script',
  'style',
  'iframe',
];

/** The only attributes left on the copy's elements. */
export const wechatKeptAttributes: ReadonlySet<string> = new Set([
  'style',
  'src',
  'href',
  'alt',
  'title',
  'colspan',
  'rowspan',
]);

// Blanks show collapsed either way (the copy has no line breaks outside code); with new lines kept,
// WebKit leaves the blanks at the edges of text nodes as they are instead of writing them as
// "Apple-converted-space" spans on the clipboard.
const SECTION_STYLE = [
  'max-width:100%',
  'margin:0 auto',
  'padding:0',
  'box-sizing:border-box',
  'word-wrap:break-word',
  'white-space:pre-line',
];
const SECTION_PROPS = [
  'color',
  'background-color',
  'font-size',
  'font-family',
  'line-height',
  'letter-spacing',
];
const CONTAINER_STYLE = [
  'position:fixed',
  'left:-99999px',
  'top:0',
  `width:${WECHAT_COLUMN_WIDTH}px`,
  'pointer-events:none',
  'opacity:0',
  'z-index:-1',
].join(';');

const FALLBACK_PANEL = 'rgb(246, 248, 250)';
const FALLBACK_BORDER = 'rgb(208, 215, 222)';
const FALLBACK_ACCENT = 'rgb(9, 105, 218)';
const CLEAR = 'rgba(0, 0, 0, 0)';

/** What the copy found: images the article editor cannot load. */
export interface WechatCopyResult {
  localImageCount: number;
}

/** Puts the HTML and the plain text on the clipboard as one item. */
export type ClipboardWrite = (html: string, text: string) => Promise<void>;

/** The web view's asynchronous clipboard. */
export const writeClipboardItem: ClipboardWrite = async (html, text) => {
  await navigator.clipboard.write([
    new ClipboardItem({
      'text/html': new Blob([html], { type: 'text/html' }),
      'text/plain': new Blob([text], { type: 'text/plain' }),
    }),
  ]);
};

const set = (el: Element, declarations: Record<string, string>) => {
  const style = (el as HTMLElement).style;
  for (const [name, value] of Object.entries(declarations)) style.setProperty(name, value);
};

const colourOr = (value: string, fallback: string) => (value === '' || value === CLEAR ? fallback : value);
const lengthOr = (value: string, fallback: string) => (value === '' || value === '0px' ? fallback : value);

function flattenCodeLines(root: Element): void {
  for (const code of Array.from(root.querySelectorAll('code[data-dreva-code]'))) {
    const lines = Array.from(code.querySelectorAll('.dreva-code-block__line'));
    lines.forEach((line, i) => {
      if (i > 0) line.before('\n');
      line.replaceWith(...Array.from(line.childNodes));
    });
  }
}

// The glyph of each task state: the stylesheet paints the marker as a masked icon, which a copy
// of inline styles loses.
const TASK_GLYPHS: Readonly<Record<string, string>> = {
  todo: '\u2610',
  done: '\u2611',
  progress: '\u25d0',
  migrated: '\u2192',
  scheduled: '\u2190',
  cancelled: '\u2612',
  urgent: '!',
};

// The glyph joins the item's text, which starts with its own blank: a blank at the edge of a text
// node of its own is one WebKit writes as an "Apple-converted-space" span on the clipboard.
function replaceCheckboxes(root: Element): void {
  const doc = root.ownerDocument;
  const put = (el: Element, glyph: string) => {
    const parent = el.parentElement;
    el.replaceWith(doc.createTextNode(glyph));
    parent?.normalize();
  };
  for (const box of Array.from(root.querySelectorAll<HTMLInputElement>('input[type="checkbox" i]'))) {
    put(box, box.checked ? TASK_GLYPHS.done! : TASK_GLYPHS.todo!);
  }
  for (const marker of Array.from(root.querySelectorAll<HTMLElement>('.task-item > .marker'))) {
    const state = Array.from(marker.parentElement!.classList).find((name) =>
      Object.hasOwn(TASK_GLYPHS, name),
    );
    put(marker, TASK_GLYPHS[state ?? 'todo']!);
  }
}

// Tab groups show one panel at a time through radio buttons; the article editor has neither, so
// every panel follows its title, one after another.
function flattenTabs(root: Element): void {
  const doc = root.ownerDocument;
  for (const tabs of Array.from(root.querySelectorAll('.dreva-tabs'))) {
    const titles = Array.from(tabs.querySelectorAll(':scope > .dreva-tabs__nav > .dreva-tabs__label'));
    const panels = Array.from(tabs.querySelectorAll(':scope > .dreva-tabs__panels > .dreva-tabs__panel'));
    const flat = doc.createElement('div');
    panels.forEach((panel, i) => {
      const title = doc.createElement('p');
      title.append(doc.createElement('strong'));
      title.firstElementChild!.textContent = (titles[i]?.textContent ?? '').trim();
      const body = doc.createElement('div');
      body.append(...Array.from(panel.childNodes));
      flat.append(title, body);
    });
    tabs.replaceWith(flat);
  }
}

// What the stylesheet hides (KaTeX's MathML twin and the tabs' radios, taken out of the flow and
// clipped away) would show in the pasted article, which knows no such rules.
function removeUndisplayed(root: Element, view: Window): void {
  const hidden = Array.from(root.querySelectorAll('*')).filter((el) => {
    const cs = view.getComputedStyle(el);
    if (cs.display === 'none' || cs.visibility === 'hidden') return true;
    const clipped = (cs.clip !== '' && cs.clip !== 'auto') || (cs.clipPath !== '' && cs.clipPath !== 'none');
    return (cs.position === 'absolute' || cs.position === 'fixed') && clipped;
  });
  for (const el of hidden) el.remove();
}

// Runs of blanks in text that is not preformatted show as one; copied as they are, WebKit writes
// them as "Apple-converted-space" spans on the clipboard.
function collapseBlanks(root: Element): void {
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  let previous: Text | null = null;
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (node.parentElement?.closest('pre, code, textarea')) {
      previous = null;
      continue;
    }
    let text = (node.nodeValue ?? '').replace(/[ \t\n\r\f]+/g, ' ');
    if (previous?.parentNode === node.parentNode && /[ ]$/.test(previous.nodeValue ?? '')) {
      text = text.replace(/^ /, '');
    }
    node.nodeValue = text;
    previous = node;
  }
}

function unbreakableCode(root: Element): void {
  const doc = root.ownerDocument;
  for (const code of Array.from(root.querySelectorAll('pre, code'))) {
    const walker = doc.createTreeWalker(code, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode())
      node.nodeValue = (node.nodeValue ?? '').replace(/ /g, '\u00a0').replace(/\t/g, '\u00a0'.repeat(4));
  }
  for (const pre of Array.from(root.querySelectorAll('pre')))
    set(pre, {
      'white-space': 'pre-wrap',
      'overflow-x': 'auto',
      'max-width': '100%',
      'box-sizing': 'border-box',
    });
}

/** Frames a code panel; answers its background and border colours. */
function panel(el: Element, view: Window): { background: string; border: string } {
  const cs = view.getComputedStyle(el);
  const background = blendOverWhite(colourOr(cs.backgroundColor, FALLBACK_PANEL));
  const border = blendOverWhite(colourOr(cs.borderTopColor, FALLBACK_BORDER));
  set(el, {
    'background-color': background,
    border: `1px solid ${border}`,
    'border-radius': lengthOr(cs.borderRadius, '6px'),
    overflow: 'hidden',
    'box-sizing': 'border-box',
    margin: '0.75em 0',
  });
  return { background, border };
}

function restyleCodeBlocks(root: Element, view: Window): void {
  for (const block of Array.from(root.querySelectorAll('.dreva-code-block'))) {
    const colours = panel(block.querySelector('.dreva-code-block__panel') ?? block, view);
    const pre = block.querySelector('pre');
    if (pre)
      set(pre, {
        margin: '0',
        padding: '12px 16px',
        'background-color': colours.background,
        border: 'none',
        'border-radius': '0',
        'white-space': 'pre-wrap',
        'overflow-x': 'auto',
        'max-width': '100%',
      });
    const header = block.querySelector('.dreva-code-block__header');
    if (header)
      set(header, {
        'border-bottom': `1px solid ${colours.border}`,
        padding: '8px 12px',
        'background-color': colours.background,
      });
  }
  for (const pre of Array.from(root.querySelectorAll('pre'))) {
    if (pre.closest('.dreva-code-block')) continue;
    panel(pre, view);
    set(pre, { padding: '12px 16px', 'white-space': 'pre-wrap' });
  }
}

function restyleAlerts(root: Element, view: Window): void {
  for (const alert of Array.from(root.querySelectorAll('.dreva-alert'))) {
    const cs = view.getComputedStyle(alert);
    const accent = blendOverWhite(colourOr(cs.borderLeftColor, colourOr(cs.color, FALLBACK_ACCENT)));
    const edge = `1px solid ${accent}`;
    set(alert, {
      'background-color': blendOverWhite(colourOr(cs.backgroundColor, FALLBACK_PANEL)),
      color: cs.color,
      'border-top': edge,
      'border-right': edge,
      'border-bottom': edge,
      'border-left': `4px solid ${accent}`,
      'border-radius': lengthOr(cs.borderRadius, '6px'),
      padding: lengthOr(cs.padding, '12px 16px'),
      margin: '0.75em 0',
      'box-sizing': 'border-box',
    });
  }
}

function restyleImages(root: Element): number {
  let local = 0;
  for (const image of Array.from(root.querySelectorAll('img'))) {
    if (isLocalImageSrc(image.getAttribute('src') ?? '')) local++;
    image.removeAttribute('width');
    image.removeAttribute('height');
    image.style.removeProperty('width');
    set(image, { height: 'auto', 'max-width': '100%', display: 'block', margin: '0.75em auto' });
  }
  return local;
}

function restyleTables(root: Element): void {
  for (const table of Array.from(root.querySelectorAll('table')))
    set(table, {
      'border-collapse': 'collapse',
      width: '100%',
      'max-width': '100%',
      'table-layout': 'fixed',
      'word-break': 'break-word',
      margin: '0.75em 0',
    });
  for (const cell of Array.from(root.querySelectorAll('th, td'))) set(cell, { 'word-break': 'break-word' });
}

function stripAttributes(root: Element): void {
  for (const el of [root, ...Array.from(root.querySelectorAll('*'))])
    for (const name of el.getAttributeNames())
      if (!wechatKeptAttributes.has(name.toLowerCase())) el.removeAttribute(name);
}

function sectionStyle(root: Element, view: Window): string {
  const cs = view.getComputedStyle(root);
  const entries = [...SECTION_STYLE];
  for (const property of SECTION_PROPS) {
    const value = cs.getPropertyValue(property).trim();
    if (isDefaultValue(property, value) || value.includes('var(')) continue;
    entries.push(`${property}:${value}`);
  }
  return entries.join(';');
}

/**
 * Copies the preview for the WeChat article editor: one inline-styled section as HTML, and its
 * text; answers how many images point at local files.
 */
export async function copyToWechat(write: ClipboardWrite = writeClipboardItem): Promise<WechatCopyResult> {
  const { appRoot, render } = findPreviewRender();
  const doc = appRoot.ownerDocument;
  const view = doc.defaultView ?? window;
  const container = doc.createElement('div');
  container.className = lightClassName(appRoot);
  container.setAttribute('style', CONTAINER_STYLE);
  const copy = copyOfRender(render);
  container.append(copy);
  doc.body.append(container);
  try {
    void container.offsetHeight; // lay the copy out before any style is read
    for (const el of Array.from(copy.querySelectorAll(wechatRemovedSelectors.join(', ')))) el.remove();
    flattenCodeLines(copy);
    replaceCheckboxes(copy);
    flattenTabs(copy);
    removeUndisplayed(copy, view);
    collapseBlanks(copy);
    const style = sectionStyle(copy, view);
    inlineComputedStyles(copy);
    unbreakableCode(copy);
    restyleCodeBlocks(copy, view);
    restyleAlerts(copy, view);
    const localImageCount = restyleImages(copy);
    restyleTables(copy);
    stripAttributes(copy);
    // The rendered text keeps the paragraphs apart; the detached section would run them together.
    const text = copy.innerText || copy.textContent || '';
    const section = doc.createElement('section');
    section.setAttribute('style', style);
    section.append(...Array.from(copy.childNodes));
    await write(section.outerHTML, text);
    return { localImageCount };
  } finally {
    container.remove();
  }
}
