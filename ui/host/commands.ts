// The host commands the page calls, with their argument and result records. Every caller goes
// through `invoke`, which takes its types from this one table; the host's handlers and the fake host
// of the tests implement the same table.

/** Handle of an opened settings store, as the host's resource table numbers it. */
export type ResourceId = number;

/** Command key to argument and result records. */
export interface HostCommands {
  /** Opens (or finds) the store persisted in the named file of the program's data folder. */
  settings_store_load: { args: { path: string; options?: Record<string, unknown> }; result: ResourceId };
  /** Every [key, value] pair of an opened store, in the store's order. */
  settings_store_entries: { args: { rid: ResourceId }; result: [string, unknown][] };
  /** Sets one key in the store's memory. */
  settings_store_set: { args: { rid: ResourceId; key: string; value: unknown }; result: null };
  /** Deletes one key from the store's memory; answers whether it was there. */
  settings_store_delete: { args: { rid: ResourceId; key: string }; result: boolean };
  /** Writes the store to its file. */
  settings_store_save: { args: { rid: ResourceId }; result: null };
  /** The AI key's entry of the credential store, or null when there is none. */
  credential_read: { args: Record<string, never>; result: string | null };
  /** Writes the AI key's entry of the credential store. */
  credential_write: { args: { value: string }; result: null };
  /** Deletes the AI key's entry; succeeds also when there was none. */
  credential_delete: { args: Record<string, never>; result: null };
}

/** Any command key of the table. */
export type HostCommand = keyof HostCommands;

/** The argument record of a command. */
export type HostArgs<K extends HostCommand> = HostCommands[K]['args'];

/** The result of a command. */
export type HostResult<K extends HostCommand> = HostCommands[K]['result'];
