/** The part of the settings a feature reads when it needs a value; the page's `ConfigStore` is one. */
export interface SettingsReader {
  getItem(key: string): unknown;
}
