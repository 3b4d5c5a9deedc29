/** Class that marks dark mode on the editor root. */
export const DARK_CLASS = 'dreva-dark';
/** Prefix of the theme class on the editor root. */
export const THEME_CLASS_PREFIX = 'dreva-theme-';

/** Classes an overlay of a rendered document carries besides the theme classes. */
export const OVERLAY_BASE_CLASSES: readonly string[] = ['dreva', 'dreva-render'];

const isThemeClass = (name: string): boolean => name === DARK_CLASS || name.startsWith(THEME_CLASS_PREFIX);

/**
 * Gives an element placed outside the editor tree the theme classes that the mount inherits, and
 * the base classes that take the palette: an overlay of a document needs both of the default ones,
 * chrome (the AI change bar) only "dreva".
 */
export function copyThemeClasses(
  element: Element,
  mount: Element,
  base: readonly string[] = OVERLAY_BASE_CLASSES,
): void {
  for (const name of Array.from(element.classList)) if (isThemeClass(name)) element.classList.remove(name);
  element.classList.add(...base);
  for (let el: Element | null = mount; el; el = el.parentElement) {
    for (const name of Array.from(el.classList)) if (isThemeClass(name)) element.classList.add(name);
  }
}
