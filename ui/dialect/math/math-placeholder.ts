import { escapeHtml } from '../../markdown/common/text';

/** Class of every math placeholder image; the preview's hydration finds math by it. */
export const MATH_IMG_CLASS = 'dreva-math-latex';

/** The placeholder image that carries TeX to the hydration; src only when an address was built. */
export function renderMathPlaceholder(tex: string, inline: boolean, src: string): string {
  const e = escapeHtml(tex);
  const srcAttr = src === '' ? '' : ` src="${src}"`;
  return `<img class="${MATH_IMG_CLASS}" data-latex="${e}" data-inline="${inline}" alt="${e}"${srcAttr} loading="lazy" />`;
}

/** The text colour asked of the image service in dark mode. */
export function mathColor(isDark: boolean): string | undefined {
  return isDark ? 'white' : undefined;
}
