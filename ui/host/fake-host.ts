import type {
  DirEntry,
  HostArgs,
  MenuItemSpec,
  HostCommand,
  HostEventName,
  HostEvents,
  HostResult,
  OpenDialogOptions,
  SaveDialogOptions,
  WindowTheme,
} from './commands';
import type { Channel } from './channel';
import type { HostEvent } from './events';
import { fnv1a } from './file-hash';
import type { HostTransport } from './invoke';

/** One call the fake host received. */
export interface RecordedCall {
  command: HostCommand;
  args: Record<string, unknown>;
}

// The services the tests need; a command without a handler is refused as the host's access check would.
type Handlers = { [K in HostCommand]?: (args: HostArgs<K>) => HostResult<K> };

interface DialogAnswers {
  open: HostResult<'dialog_open'>;
  save: HostResult<'dialog_save'>;
  message: HostResult<'dialog_message'>;
}

/** A scripted dialog answer: what the next dialog of that kind answers. */
export type DialogAnswer = {
  [K in keyof DialogAnswers]: { kind: K; answer: DialogAnswers[K] };
}[keyof DialogAnswers];

/** A dialog the fake host showed, with its options. */
export type ShownDialog =
  | { kind: 'open'; options: OpenDialogOptions }
  | { kind: 'save'; options: SaveDialogOptions }
  | { kind: 'message'; options: HostArgs<'dialog_message'> };

/** The fake host's private temporary folder. */
export const FAKE_TEMP_FOLDER = '/tmp/dreva-markdown-fake';

function parentOf(path: string): string {
  const i = path.lastIndexOf('/');
  return i <= 0 ? '/' : path.slice(0, i);
}

function nameOf(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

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
  /** What the page last handed over as its draft. */
  draft: HostResult<'draft_get'> = null;
  private draftBytes = new Uint8Array();
  /** What the system clipboard holds for an image paste (`clipboard_read_image`). */
  clipboard: HostResult<'clipboard_read_image'> = null;
  /** What `get_startup_files` answers. */
  startupFiles: string[] = [];
  /** Keys typed while the page loaded: `window_take_held_keys` types them into the page's document. */
  heldKeys: string[] = [];
  /** How many times the page asked the window to print. */
  printed = 0;
  /** Every address handed to external open. */
  readonly opened: string[] = [];
  /** The fake disk: file contents by absolute path. */
  readonly disk = new Map<string, Uint8Array>();
  /** The fake disk's folders ("/" always exists). */
  readonly folders = new Set<string>(['/']);
  /** Modification times of the fake files in ms, set on every write. */
  readonly mtimes = new Map<string, number>();
  /** The answers the next dialogs give, in order; a dialog without one is cancelled ("No" for yes/no). */
  readonly dialogAnswers: DialogAnswer[] = [];
  /** Every dialog shown, in order. */
  readonly dialogs: ShownDialog[] = [];
  /** The menus the page created, by id (the host numbers them in its resource table). */
  readonly menus = new Map<number, MenuItemSpec[]>();
  /** The id of the menu installed as the application's menu, or null. */
  installedMenu: number | null = null;
  // The installed menu's items, held apart: closing its id does not take the shown menu away.
  private installedItems: MenuItemSpec[] = [];
  /** The window's title, theme and whether it was destroyed. */
  readonly window: { title: string; theme: WindowTheme; destroyed: boolean } = {
    title: 'Dreva Markdown',
    theme: null,
    destroyed: false,
  };
  /** The page's listeners by id: the event and the callback the page sent. */
  private readonly listeners = new Map<number, { event: HostEventName; channel: Channel<unknown> }>();
  private nextListener = 1;
  private clock = 1_700_000_000_000;
  private readonly failures = new Map<string, string>();
  private readonly rids: string[] = [];
  private nextMenu = 1;

  /** Fills a settings file and its store as if an earlier run had saved them. */
  seedSettings(path: string, values: Record<string, unknown>): void {
    this.stores.set(path, new Map(Object.entries(values)));
    this.files.set(path, { ...values });
  }

  /** Puts a file (and its folders) on the fake disk. */
  seedFile(path: string, contents: string | Uint8Array): void {
    this.writeFile(path, typeof contents === 'string' ? new TextEncoder().encode(contents) : contents, true);
  }

  /** The fake file's text, or undefined when there is none. */
  fileText(path: string): string | undefined {
    const bytes = this.disk.get(path);
    return bytes && new TextDecoder().decode(bytes);
  }

  /** Whether the page listens to the event. */
  isListening(event: HostEventName): boolean {
    return [...this.listeners.values()].some((l) => l.event === event);
  }

  /** Sends an event to the page's listeners, as the host does; false when nobody listens. */
  emit<E extends HostEventName>(event: E, payload: HostEvents[E]): boolean {
    const listening = [...this.listeners].filter(([, l]) => l.event === event);
    for (const [id, listener] of listening) {
      const message: HostEvent<HostEvents[E]> = { event, id, payload };
      listener.channel.onmessage(message);
    }
    return listening.length > 0;
  }

  /** Activates the installed menu's action reached through the labels (menus first), as a click does. */
  activateMenuItem(...labels: string[]): void {
    let items = this.installedItems;
    for (const [i, label] of labels.entries()) {
      const found = items.find((item) => 'text' in item && item.text === label);
      if (!found) throw new Error(`no menu item ${label}`);
      if ('items' in found) items = found.items;
      else if ('action' in found && i === labels.length - 1) return found.action.onmessage(null);
      else throw new Error(`${label} is not a submenu`);
    }
    throw new Error('the labels name a submenu, not an item');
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

  private writeFile(path: string, bytes: Uint8Array, makeFolders: boolean): void {
    const folder = parentOf(path);
    if (!this.folders.has(folder)) {
      if (!makeFolders) throw `failed to write ${path}: No such file or directory`;
      this.makeFolder(folder);
    }
    if (this.folders.has(path)) throw `failed to write ${path}: not a regular file`;
    this.disk.set(path, bytes.slice());
    this.mtimes.set(path, (this.clock += 1000));
  }

  private readFile(path: string): Uint8Array<ArrayBuffer> {
    const bytes = this.disk.get(path);
    if (!bytes) throw `failed to open the file ${path}: No such file or directory`;
    return bytes.slice();
  }

  private makeFolder(path: string): void {
    for (let p = path; p !== '/' && !this.folders.has(p); p = parentOf(p)) this.folders.add(p);
  }

  private answer<K extends keyof DialogAnswers>(kind: K): DialogAnswers[K] | undefined {
    const next = this.dialogAnswers[0];
    if (!next || next.kind !== kind) return undefined;
    this.dialogAnswers.shift();
    return next.answer as DialogAnswers[K];
  }

  private children(folder: string): string[] {
    const prefix = folder === '/' ? '/' : folder + '/';
    const all = [...this.folders, ...this.disk.keys()];
    return all.filter((p) => p !== folder && p.startsWith(prefix) && !p.slice(prefix.length).includes('/'));
  }

  private store(rid: number): Map<string, unknown> {
    const path = this.rids[rid];
    const store = path === undefined ? undefined : this.stores.get(path);
    if (!store) throw `unknown resource id ${rid}`;
    return store;
  }

  private readonly handlers: Handlers = {
    store_load: ({ path }) => {
      if (!this.stores.has(path)) this.stores.set(path, new Map());
      const existing = this.rids.indexOf(path);
      if (existing >= 0) return existing;
      this.rids.push(path);
      return this.rids.length - 1;
    },
    store_entries: ({ rid }) => [...this.store(rid)],
    store_set: ({ rid, key, value }) => {
      this.store(rid).set(key, value);
      return null;
    },
    store_delete: ({ rid, key }) => this.store(rid).delete(key),
    store_save: ({ rid }) => {
      this.files.set(this.rids[rid], Object.fromEntries(this.store(rid)));
      return null;
    },
    get_startup_files: () => [...this.startupFiles],
    print_window: () => {
      this.printed++;
      return null;
    },
    opener_open_url: ({ path }) => {
      this.opened.push(path);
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
    fs_exists: ({ path }) => this.disk.has(path) || this.folders.has(path),
    fs_mkdir: ({ path, options }) => {
      if (options?.recursive) {
        if (this.disk.has(path)) throw `failed to create the folder ${path}: File exists`;
        this.makeFolder(path);
        return null;
      }
      if (this.disk.has(path) || this.folders.has(path))
        throw `failed to create the folder ${path}: File exists`;
      if (!this.folders.has(parentOf(path)))
        throw `failed to create the folder ${path}: No such file or directory`;
      this.folders.add(path);
      return null;
    },
    fs_read_dir: ({ path }) => {
      if (!this.folders.has(path)) throw `failed to read the folder ${path}: No such file or directory`;
      return this.children(path).map((p): DirEntry => ({
        name: nameOf(p),
        isDirectory: this.folders.has(p),
        isFile: this.disk.has(p),
        isSymlink: false,
      }));
    },
    fs_read_file: ({ path }) => this.readFile(path),
    fs_read_text_file: (args) => this.readFile(args.path),
    fs_stat: ({ path }) => {
      const bytes = this.disk.get(path);
      if (!bytes && !this.folders.has(path)) throw `failed to stat ${path}: No such file or directory`;
      return {
        isFile: !!bytes,
        isDirectory: !bytes,
        isSymlink: false,
        size: bytes?.length ?? 0,
        mtime: this.mtimes.get(path) ?? null,
      };
    },
    fs_fingerprint: ({ path }) => {
      const bytes = this.disk.get(path);
      if (!bytes) return { exists: false };
      return {
        exists: true,
        id: path,
        size: bytes.length,
        mtime: String(this.mtimes.get(path)),
        hash: fnv1a(bytes),
      };
    },
    draft_put: ({ data, offset, dirty, state }) => {
      this.draftBytes = offset === 0 ? data.slice() : new Uint8Array([...this.draftBytes, ...data]);
      if (dirty !== undefined) this.draft = { dirty, text: new TextDecoder().decode(this.draftBytes), state };
      return null;
    },
    host_file_size_limit: () => null,
    draft_get: () => this.draft,
    startup_notices: () => [],
    fs_write_file: ({ path, data }) => {
      this.writeFile(path, data, false);
      return null;
    },
    fs_write_text_file: ({ path, data }) => {
      this.writeFile(path, data, false);
      return null;
    },
    fs_remove: ({ path, options }) => {
      if (this.disk.delete(path)) return null;
      if (!this.folders.has(path) || path === '/')
        throw `failed to remove ${path}: No such file or directory`;
      const inside = [...this.folders, ...this.disk.keys()].filter((p) => p.startsWith(path + '/'));
      if (inside.length > 0 && !options?.recursive) throw `failed to remove ${path}: Directory not empty`;
      for (const p of inside) {
        this.disk.delete(p);
        this.folders.delete(p);
      }
      this.folders.delete(path);
      return null;
    },
    path_resolve_directory: ({ directory }) => {
      // The host makes the run's private temporary folder when it is first asked for.
      if (directory === 'temp') {
        this.makeFolder(FAKE_TEMP_FOLDER);
        return FAKE_TEMP_FOLDER;
      }
      if (directory === 'home') return '/home/user';
      return `/home/user/.local/share/dreva-markdown/${directory}`;
    },
    dialog_open: ({ options }) => {
      this.dialogs.push({ kind: 'open', options });
      return this.answer('open') ?? null;
    },
    dialog_save: ({ options }) => {
      this.dialogs.push({ kind: 'save', options });
      return this.answer('save') ?? null;
    },
    dialog_message: (args) => {
      this.dialogs.push({ kind: 'message', options: args });
      return this.answer('message') ?? (args.buttons === 'YesNo' ? 'No' : 'Ok');
    },
    clipboard_read_image: () => this.clipboard,
    window_set_title: ({ value }) => {
      this.window.title = value;
      return null;
    },
    window_set_theme: ({ value }) => {
      this.window.theme = value;
      return null;
    },
    window_destroy: () => {
      this.window.destroyed = true;
      return null;
    },
    window_take_held_keys: () => {
      for (const key of this.heldKeys.splice(0))
        document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      return null;
    },
    event_listen: ({ event, handler }) => {
      const id = this.nextListener++;
      this.listeners.set(id, { event, channel: handler as Channel<unknown> });
      return id;
    },
    event_unlisten: ({ event, eventId }) => {
      if (this.listeners.get(eventId)?.event === event) this.listeners.delete(eventId);
      return null;
    },
    app_version: () => '0.1.7',
    app_default_window_icon: () => null,
    menu_new: ({ kind, options }) => {
      if (kind !== 'Menu') throw 'menu: argument kind must be "Menu"';
      const id = this.nextMenu++;
      this.menus.set(id, options.items);
      return id;
    },
    menu_set_as_app_menu: ({ rid }) => {
      if (!this.menus.has(rid)) throw `menu ${rid} not found`;
      this.installedItems = this.menus.get(rid) ?? [];
      if (this.installedMenu !== null && this.installedMenu !== rid) this.menus.delete(this.installedMenu);
      this.installedMenu = rid;
      return null;
    },
    resources_close: ({ rid }) => {
      if (!this.menus.delete(rid)) throw `resource id ${rid} not found`;
      return null;
    },
  };
}
