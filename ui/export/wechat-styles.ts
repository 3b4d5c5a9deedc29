// Computed styles written inline, as the WeChat article editor keeps nothing but inline styles, and
// the colour and address tests the copy needs.
import { LOCAL_FILE_ORIGIN } from '../host/local-file-url';

/** The computed properties copied into inline styles, in order. */
export const wechatStyleProps = [
  'color',
  'background-color',
  'font-size',
  'font-weight',
  'font-family',
  'font-style',
  'line-height',
  'letter-spacing',
  'text-align',
  'text-decoration',
  'text-decoration-color',
  'text-indent',
  'vertical-align',
  'white-space',
  'word-break',
  'overflow-wrap',
  'margin-top',
  'margin-right',
  'margin-bottom',
  'margin-left',
  'padding-top',
  'padding-right',
  'padding-bottom',
  'padding-left',
  'border-radius',
  'box-shadow',
  'opacity',
  'list-style-type',
  'list-style-position',
] as const;

/** The display values written inline; everything else (block, flex, grid) is the editor's default. */
export const wechatDisplayKinds: ReadonlySet<string> = new Set([
  'inline',
  'inline-block',
  'list-item',
  'table',
  'table-row',
  'table-cell',
  'table-header-group',
  'table-row-group',
  'table-footer-group',
  'table-column-group',
  'table-caption',
]);

/** Values that are the default of any property and are left out. */
export const wechatDefaultValues: ReadonlySet<string> = new Set([
  '',
  'none',
  'normal',
  'auto',
  'start',
  'static',
  'visible',
  'rgba(0, 0, 0, 0)',
  'transparent',
  '0px',
  '0px 0px 0px 0px',
]);

const PROPERTY_DEFAULTS: Readonly<Record<string, readonly string[]>> = {
  'font-weight': ['400', 'normal'],
  opacity: ['1'],
  'vertical-align': ['baseline'],
  'text-decoration': ['none solid rgb(0, 0, 0)'],
};

/** Whether a computed value is the property's default and needs no inline declaration. */
export function isDefaultValue(property: string, value: string): boolean {
  if (wechatDefaultValues.has(value)) return true;
  if (PROPERTY_DEFAULTS[property]?.includes(value)) return true;
  return property === 'text-decoration' && /^none\b/.test(value);
}

const WHITE = 'rgb(255, 255, 255)';
const NUM = String.raw`[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?`;
const ALPHA = String.raw`(${NUM}%?)`;
// The three forms a colour arrives in: legacy commas, blanks with a slash, and the colour function
// WebKit serialises color-mix() results as (channels from 0 to 1).
const COLOUR_FORMS: readonly { pattern: RegExp; scale: number }[] = [
  {
    pattern: new RegExp(
      String.raw`rgba?\(\s*(${NUM})\s*,\s*(${NUM})\s*,\s*(${NUM})\s*(?:,\s*${ALPHA}\s*)?\)`,
      'i',
    ),
    scale: 1,
  },
  {
    pattern: new RegExp(String.raw`rgba?\(\s*(${NUM})\s+(${NUM})\s+(${NUM})\s*(?:\/\s*${ALPHA}\s*)?\)`, 'i'),
    scale: 1,
  },
  {
    pattern: new RegExp(
      String.raw`color\(\s*srgb\s+(${NUM})\s+(${NUM})\s+(${NUM})\s*(?:\/\s*${ALPHA}\s*)?\)`,
      'i',
    ),
    scale: 255,
  },
];

const channel = (value: number) => Math.min(255, Math.max(0, Math.floor(value + 0.5)));

// The first colour of a text in any of its forms, as 0-255 channels and an alpha from 0 to 1.
function parseColour(text: string): { r: number; g: number; b: number; alpha: number } | null {
  let found: { match: RegExpExecArray; scale: number } | null = null;
  for (const form of COLOUR_FORMS) {
    const match = form.pattern.exec(text);
    if (match && (!found || match.index < found.match.index)) found = { match, scale: form.scale };
  }
  if (!found) return null;
  const [r, g, b] = [1, 2, 3].map((i) => Number(found.match[i]) * found.scale) as [number, number, number];
  const rawAlpha = found.match[4];
  let alpha = 1;
  if (rawAlpha !== undefined)
    alpha = rawAlpha.endsWith('%') ? Number(rawAlpha.slice(0, -1)) / 100 : Number(rawAlpha);
  return { r, g, b, alpha };
}

/** The colour as an opaque rgb() over white; a text without a colour comes back unchanged. */
export function blendOverWhite(colour: string): string {
  const text = colour.trim();
  if (text === '' || text.toLowerCase() === 'transparent' || text.includes('color-mix(')) return WHITE;
  const c = parseColour(text);
  if (!c) return colour;
  const mix = (v: number) => (c.alpha >= 0.999 ? channel(v) : channel(v * c.alpha + 255 * (1 - c.alpha)));
  return `rgb(${mix(c.r)}, ${mix(c.g)}, ${mix(c.b)})`;
}

const ANY_COLOUR = /color\(\s*srgb[^)]*\)|rgba?\([^)]*\)/gi;

/** Every colour inside a value (a gradient, a shadow) in the comma form with its alpha; the article editor reads no other. */
export function legacyColours(value: string): string {
  return value.replace(ANY_COLOUR, (text) => {
    const c = parseColour(text);
    if (!c) return text;
    const rgb = `${channel(c.r)}, ${channel(c.g)}, ${channel(c.b)}`;
    return c.alpha >= 0.999 ? `rgb(${rgb})` : `rgba(${rgb}, ${Number(c.alpha.toFixed(3))})`;
  });
}

/** The scheme under which the shell serves the UI's own files. */
export const APP_SCHEME = 'dreva:';
const LOCAL_FILE_SCHEME = LOCAL_FILE_ORIGIN.slice(0, LOCAL_FILE_ORIGIN.indexOf('//'));

/** Whether an image address points at a local file, which the article editor cannot load. */
export function isLocalImageSrc(address: string): boolean {
  const src = address.trim().toLowerCase();
  if (src === '') return false;
  if (src.startsWith('data:') || src.startsWith('//')) return false;
  if (src.startsWith(LOCAL_FILE_SCHEME)) return true;
  if (src.startsWith('http://') || src.startsWith('https://')) return false;
  if (src.startsWith('file:') || src.startsWith(APP_SCHEME)) return true;
  return !src.includes('://') && !src.startsWith('mailto:');
}

const SIDES = ['top', 'right', 'bottom', 'left'] as const;

/** The inline style text that carries an element's computed looks; empty when all are defaults. */
export function styleTextOf(style: CSSStyleDeclaration): string {
  const entries: string[] = [];
  for (const property of wechatStyleProps) {
    let value = style.getPropertyValue(property).trim();
    if (isDefaultValue(property, value) || value.includes('var(') || value.includes('color-mix(')) continue;
    value = property.endsWith('-color') ? blendOverWhite(value) : legacyColours(value);
    entries.push(`${property}:${value}`);
  }
  for (const side of SIDES) {
    const width = style.getPropertyValue(`border-${side}-width`).trim();
    const kind = style.getPropertyValue(`border-${side}-style`).trim();
    const colour = style.getPropertyValue(`border-${side}-color`).trim();
    if (width === '' || width === '0px' || kind === '' || kind === 'none') continue;
    entries.push(`border-${side}:${width} ${kind} ${blendOverWhite(colour)}`);
  }
  let display = style.getPropertyValue('display').trim();
  if (display === 'inline-flex') display = 'inline-block';
  if (wechatDisplayKinds.has(display)) entries.push(`display:${display}`);
  const image = style.getPropertyValue('background-image').trim();
  const lower = image.toLowerCase();
  if (image !== '' && lower !== 'none' && lower.includes('gradient(') && !lower.includes('url('))
    entries.push(`background-image:${legacyColours(image)}`);
  return entries.join(';');
}

/** Writes the computed looks of the element and every descendant (but line breaks) as inline styles. */
export function inlineComputedStyles(root: Element): void {
  const view = root.ownerDocument.defaultView;
  if (!view) return;
  // Every style is read before any is written: a written style would change its descendants' values.
  const elements = [root, ...Array.from(root.querySelectorAll('*'))].filter(
    (el) => el.localName !== 'br' && el.localName !== 'wbr',
  );
  const texts = elements.map((el) => styleTextOf(view.getComputedStyle(el)));
  elements.forEach((el, i) => {
    if (texts[i]) el.setAttribute('style', texts[i]!);
    else el.removeAttribute('style');
  });
}
