import { DOCUMENT_CLASS } from '../markdown';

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

/**
 * The document classes of a mount, for a box outside it that shows a copy of its content: the
 * copy takes the styles of the mount's document and no other.
 */
export function documentClassesOf(mount: Element): string {
  const own = Array.from(mount.classList).filter(
    (name) => name === DOCUMENT_CLASS || name.startsWith(`${DOCUMENT_CLASS}--`),
  );
  return own.length > 0 ? own.join(' ') : DOCUMENT_CLASS;
}
