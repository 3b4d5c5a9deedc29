/** Class that marks dark mode on the editor root. */
export const DARK_CLASS = 'dreva-dark';
/** Prefix of the theme class on the editor root. */
export const THEME_CLASS_PREFIX = 'dreva-theme-';

const BASE_CLASSES = ['dreva', 'dreva-render'];

const isThemeClass = (name: string): boolean => name === DARK_CLASS || name.startsWith(THEME_CLASS_PREFIX);

/** Gives an element placed outside the editor tree the theme classes that the mount inherits. */
export function copyThemeClasses(element: Element, mount: Element): void {
  for (const name of Array.from(element.classList)) if (isThemeClass(name)) element.classList.remove(name);
  element.classList.add(...BASE_CLASSES);
  for (let el: Element | null = mount; el; el = el.parentElement) {
    for (const name of Array.from(el.classList)) if (isThemeClass(name)) element.classList.add(name);
  }
}
