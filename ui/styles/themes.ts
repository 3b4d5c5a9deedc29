/** The seven built-in theme ids, in the order of the theme menu and the theme commands. */
export const builtinThemes: readonly string[] = [
  'default',
  'claude',
  'github',
  'sablo',
  'latex',
  'vue',
  'notion',
];

/** Event emitted when the light/dark mode changes. */
export const THEME_LD_EVENT = 'theme:ld';

/** Event emitted when the selected theme id changes. */
export const THEME_SKIN_EVENT = 'theme:skin';

/** Prefix of the one theme class on the themed root. */
export const THEME_CLASS_PREFIX = 'dreva-theme-';

/** Class of the themed root in dark mode. */
export const DARK_CLASS = 'dreva-dark';

/** The state `ThemeManager.getTheme` reports. */
export interface ThemeInfo {
  id: string;
  mode: string;
  isDark: boolean;
  root: HTMLElement;
}
