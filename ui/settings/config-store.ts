import type { ResourceId } from '../host/commands';
import { failureText } from '../core/failure-text';
import type { SettingsReader } from '../core/settings-reader';
import { invoke } from '../host/invoke';
import { API_KEY_SETTING, legacyAutofilledSettings, SETTINGS_FILE } from './settings-file';
import { defaultSettings, type SettingKey, type SettingValue } from './settings-schema';

/** The failure of an AI request whose key the credential store would not give. */
export const apiKeyUnreadable = (reason: string): string => `无法从系统钥匙环读取 API Key：${reason}`;

/** The failure of a settings save whose key the credential store would not take. */
export const apiKeyUnsaved = (reason: string): string =>
  `无法把 API Key 存入系统钥匙环，设置未保存：${reason}`;

/** What the window says when a settings file that could not be read was moved aside. */
export const settingsSetAsideNotice = (reason: string, aside: string): string =>
  `设置文件无法读取（${reason}），已改名保存为 ${aside}，本次使用默认设置。`;

// Opens the settings store; a file the host cannot read as settings is moved aside (never
// deleted) and the store opens empty, so a broken file never stops the start.
async function openSettings(notices: string[]): Promise<ResourceId> {
  try {
    return await invoke('store_load', { path: SETTINGS_FILE });
  } catch (error) {
    const aside = await invoke('store_set_aside', { path: SETTINGS_FILE }).catch(() => null);
    if (aside === null) throw error;
    notices.push(settingsSetAsideNotice(failureText(error), aside));
    return invoke('store_load', { path: SETTINGS_FILE });
  }
}

/** The application settings: a cache over the host's settings store, the AI key in the credential store. */
export class ConfigStore implements SettingsReader {
  private readonly cache = new Map<string, unknown>();
  /** What went wrong with the settings file, for the window to say. */
  readonly notices: string[] = [];
  // The open is shared by every call; a failed open is forgotten so that a later call tries again.
  private rid: Promise<ResourceId> | null = null;
  // The AI key as the stores hold it now: what `load` found (the file's copy when the credential
  // store failed), then what each `setMany` wrote. `setMany` leaves the credential store alone
  // while the dialog hands back this value, so an empty field after a failed read cannot delete the
  // user's key, and a key set and then cleared or set back within one session is still written.
  private storedApiKey: unknown = defaultSettings[API_KEY_SETTING];
  // The one read of the key from the credential store: shared while it runs and kept once it has
  // answered; a failed one is forgotten, so the next use asks again (the keyring may be unlocked
  // by then). Nothing reads it at start-up: a locked keyring holds the read until its unlock
  // prompt is answered.
  private keyRead: Promise<void> | null = null;
  // Counts what replaced the key in the cache (a load, a write), so a read that answers after
  // one of them leaves the newer key alone.
  private keyVersion = 0;

  private store(): Promise<ResourceId> {
    if (!this.rid) {
      this.rid = openSettings(this.notices);
      this.rid.catch(() => {
        this.rid = null;
      });
    }
    return this.rid;
  }

  /** Reads every entry of the settings file, drops legacy values, and reads the AI key (`loadSecret`). */
  async load(): Promise<void> {
    await this.loadEntries();
    await this.loadSecret();
  }

  /** Reads every entry of the settings file and drops legacy values; the AI key is `loadSecret`'s. */
  async loadEntries(): Promise<void> {
    const rid = await this.store();
    const entries = await invoke('store_entries', { rid });
    this.cache.clear();
    for (const [key, value] of entries) this.cache.set(key, value);
    this.keyVersion++;
    this.keyRead = null;
    this.storedApiKey = this.getItem(API_KEY_SETTING);
    await this.dropLegacyAutofilled();
  }

  /**
   * Reads the AI key from the credential store, moving a key found in the settings file there;
   * when the credential store cannot be read, the key is what the file holds.
   */
  async loadSecret(): Promise<void> {
    await this.readKey().catch(() => {});
  }

  /**
   * Reads the AI key before a request that needs it. Rejects, saying so, when the credential store
   * cannot be read and the settings file holds no copy of the key.
   */
  async ensureSecret(): Promise<void> {
    let failure: unknown = null;
    await this.readKey().catch((error: unknown) => (failure = error));
    const key = this.getItem(API_KEY_SETTING);
    if (failure !== null && (typeof key !== 'string' || key === '')) throw failure;
  }

  private readKey(): Promise<void> {
    if (!this.keyRead) {
      const read = this.store().then((rid) => this.loadApiKey(rid));
      this.keyRead = read;
      read.catch(() => {
        if (this.keyRead === read) this.keyRead = null;
      });
    }
    return this.keyRead;
  }

  /** Removes values that older versions wrote by themselves, saving once when any was removed. */
  async dropLegacyAutofilled(): Promise<void> {
    const rid = await this.store();
    let changed = false;
    for (const [key, old] of legacyAutofilledSettings) {
      if (!this.cache.has(key) || this.cache.get(key) !== old) continue;
      this.cache.delete(key);
      await invoke('store_delete', { rid, key });
      changed = true;
    }
    if (changed) await invoke('store_save', { rid });
  }

  // A key found in the settings file is a secret in the clear: it moves to the credential store, or,
  // when that already holds one, the file's copy is only deleted. When the credential store cannot
  // be read or written the file is left as it is, so the key stays usable and nothing is lost; a
  // read that fails rejects, in words that say where the key was to come from.
  private async loadApiKey(rid: ResourceId): Promise<void> {
    const version = this.keyVersion;
    let stored: string | null;
    try {
      stored = await invoke('credential_read', {});
    } catch (error) {
      throw new Error(apiKeyUnreadable(failureText(error)), { cause: error });
    }
    if (version !== this.keyVersion) return;
    const fileKey = this.cache.get(API_KEY_SETTING);
    const inFile = typeof fileKey === 'string' && fileKey !== '';
    if (stored) {
      this.cache.set(API_KEY_SETTING, stored);
      this.storedApiKey = stored;
    } else if (inFile) {
      try {
        await invoke('credential_write', { value: fileKey });
      } catch {
        return;
      }
    } else {
      return;
    }
    if (inFile) {
      await invoke('store_delete', { rid, key: API_KEY_SETTING });
      await invoke('store_save', { rid });
    }
  }

  /** The cached value (null included), else the key's default; undefined for an unknown key. */
  getItem(key: string): unknown {
    if (this.cache.has(key)) return this.cache.get(key);
    return Object.hasOwn(defaultSettings, key) ? defaultSettings[key as SettingKey] : undefined;
  }

  /** Writes several values and saves once; the AI key's credential operation runs before any other write. */
  async setMany(values: Record<string, unknown>): Promise<void> {
    const rid = await this.store();
    if (Object.hasOwn(values, API_KEY_SETTING)) await this.writeApiKey(rid, values[API_KEY_SETTING]);
    for (const [key, value] of Object.entries(values)) {
      if (key === API_KEY_SETTING) continue;
      this.cache.set(key, value);
      await invoke('store_set', { rid, key, value: value as SettingValue });
    }
    await invoke('store_save', { rid });
  }

  private async writeApiKey(rid: ResourceId, value: unknown): Promise<void> {
    if (value === this.storedApiKey) return;
    const text = typeof value === 'string' ? value : value == null ? '' : String(value);
    try {
      if (text === '') await invoke('credential_delete', {});
      else await invoke('credential_write', { value: text });
    } catch (error) {
      throw new Error(apiKeyUnsaved(failureText(error)), { cause: error });
    }
    this.keyVersion++;
    this.storedApiKey = text;
    this.cache.set(API_KEY_SETTING, text);
    // A key left in the file by an older version goes at the first save that names the key.
    await invoke('store_delete', { rid, key: API_KEY_SETTING });
  }
}
