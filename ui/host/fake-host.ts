import type { HostArgs, HostCommand, HostResult } from './commands';
import type { HostTransport } from './invoke';

/** One call the fake host received. */
export interface RecordedCall {
  command: HostCommand;
  args: Record<string, unknown>;
}

type Handlers = { [K in HostCommand]: (args: HostArgs<K>) => HostResult<K> };

/** In-memory host for tests: implements the command table, records every call, fails on request. */
export class FakeHost {
  /** Every call in arrival order. */
  readonly calls: RecordedCall[] = [];
  /** The settings store's memory, keyed by file path. */
  readonly stores = new Map<string, Map<string, unknown>>();
  /** What each settings file holds after its last save (absent before the first save). */
  readonly files = new Map<string, Record<string, unknown>>();
  /** The credential store's one entry, or null. */
  credential: string | null = null;
  private readonly failures = new Map<string, string>();
  private readonly rids: string[] = [];

  /** Fills a settings file and its store as if an earlier run had saved them. */
  seedSettings(path: string, values: Record<string, unknown>): void {
    this.stores.set(path, new Map(Object.entries(values)));
    this.files.set(path, { ...values });
  }

  /** Makes every later call of the command reject with the text; `null` lets it pass again. */
  failOn(command: HostCommand, message: string | null): void {
    if (message === null) this.failures.delete(command);
    else this.failures.set(command, message);
  }

  /** The command names received, in order. */
  commandNames(): HostCommand[] {
    return this.calls.map((c) => c.command);
  }

  /** The transport to hand to `setHostTransport`. */
  readonly transport: HostTransport = async (command, args) => {
    this.calls.push({ command: command as HostCommand, args: { ...args } });
    const failure = this.failures.get(command);
    if (failure !== undefined) throw failure;
    const handler = this.handlers[command as HostCommand] as ((a: unknown) => unknown) | undefined;
    if (!handler) throw `Command ${command} not allowed by ACL`;
    return handler(args);
  };

  private store(rid: number): Map<string, unknown> {
    const path = this.rids[rid];
    const store = path === undefined ? undefined : this.stores.get(path);
    if (!store) throw `unknown resource id ${rid}`;
    return store;
  }

  private readonly handlers: Handlers = {
    settings_store_load: ({ path }) => {
      if (!this.stores.has(path)) this.stores.set(path, new Map());
      const existing = this.rids.indexOf(path);
      if (existing >= 0) return existing;
      this.rids.push(path);
      return this.rids.length - 1;
    },
    settings_store_entries: ({ rid }) => [...this.store(rid)],
    settings_store_set: ({ rid, key, value }) => {
      this.store(rid).set(key, value);
      return null;
    },
    settings_store_delete: ({ rid, key }) => this.store(rid).delete(key),
    settings_store_save: ({ rid }) => {
      this.files.set(this.rids[rid], Object.fromEntries(this.store(rid)));
      return null;
    },
    credential_read: () => this.credential,
    credential_write: ({ value }) => {
      this.credential = value;
      return null;
    },
    credential_delete: () => {
      this.credential = null;
      return null;
    },
  };
}
