// The built-in themes in the order of the theme menu and the theme commands, each with its place
// in the settings dialog's list, which names github before claude.
const themeTable: readonly { id: string; settingsPlace: number }[] = [
  { id: 'default', settingsPlace: 0 },
  { id: 'claude', settingsPlace: 2 },
  { id: 'github', settingsPlace: 1 },
  { id: 'sablo', settingsPlace: 3 },
  { id: 'latex', settingsPlace: 4 },
  { id: 'vue', settingsPlace: 5 },
  { id: 'notion', settingsPlace: 6 },
];

/** The seven built-in theme ids, in the order of the theme menu and the theme commands. */
export const builtinThemes: readonly string[] = themeTable.map((row) => row.id);

/** The same ids in the order the settings dialog lists them. */
export const settingsThemeOrder: readonly string[] = [...themeTable]
  .sort((a, b) => a.settingsPlace - b.settingsPlace)
  .map((row) => row.id);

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
