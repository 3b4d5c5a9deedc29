// The host commands the page calls, with their argument and result records. Every caller goes
// through `invoke`, which takes its types from this one table; the host's handlers and the fake host
// of the tests implement the same table.
//
// Names: the page calls snake_case names. The host's access table keys own commands by their bare
// name (`run_command`) and a service's commands as `<service>.<command>`; the page's name is that key
// with the "." written as "_" (`fs_read_file` is `fs.read_file`, `store_load` is `store.load`). The
// host maps a name back by taking it as a key when it is one, else turning its first "_" into ".".
// A record's `data` bytes travel as the raw request body (file writes); a `Channel` travels as its id.
import type { Channel } from './channel';

/** Handle of a host object (an opened settings store, an image, a response body, a menu), as the host numbers it. */
export type ResourceId = number;

/** One entry of a folder, seen without following links: a link is neither folder nor file. */
export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

/** What `fs_fingerprint` answers; `id` and `mtime` are compared as text. */
export interface FileFingerprint {
  exists: boolean;
  id?: string;
  size?: number;
  mtime?: string;
  hash?: number;
}

/** What `fs_stat` answers: links followed, `isSymlink` of the path itself, `mtime` in ms since 1970. */
export interface FileInfo {
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  size: number;
  mtime: number | null;
}

/** The `recursive` option of folder creation and removal. */
export interface RecursiveOption {
  recursive?: boolean;
}

/** A file-type filter of the open and save dialogs. */
export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** Options of the open dialog: one file (or folder), or several. */
export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
  title?: string;
}

/** Options of the save dialog. */
export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
  title?: string;
}

/** The icon of a message box. */
export type MessageKind = 'info' | 'warning' | 'error';

/** Buttons of a message box: one "Ok", or the yes/no pair. */
export type MessageButtons = 'Ok' | 'YesNo';

/** The window's theme: null follows the desktop. */
export type WindowTheme = 'light' | 'dark' | null;

/** The base folders the path service resolves; "temp" is this run's private folder. */
export type BaseDirectory =
  'temp' | 'home' | 'appConfig' | 'appData' | 'appLocalData' | 'appCache' | 'appLog';

/** A position in the window's logical pixels. */
export interface WindowPosition {
  x: number;
  y: number;
}

/** The events the host sends to the page, with their payloads. */
export interface HostEvents {
  /** The close button was pressed while the page listens: the page destroys the window or not. */
  'window-close-requested': null;
  /** Files dragged in from outside entered the window. */
  'window-drag-enter': { paths: string[]; position: WindowPosition };
  /** Files dragged from outside move over the window. */
  'window-drag-over': { position: WindowPosition };
  /** Files dragged from outside were dropped on the window. */
  'window-drag-drop': { paths: string[]; position: WindowPosition };
  /** The drag from outside left the window or was cancelled. */
  'window-drag-leave': null;
}

/** Any event name the host sends. */
export type HostEventName = keyof HostEvents;

/** The answer of a child process that ended by itself. */
export interface CommandOutput {
  stdout: string;
  stderr: string;
  code: number | null;
}

/** The items whose effect the platform supplies. */
export type PredefinedMenuItem =
  | 'Separator'
  | 'Undo'
  | 'Redo'
  | 'Cut'
  | 'Copy'
  | 'Paste'
  | 'SelectAll'
  | 'Minimize'
  | 'Maximize'
  | 'Fullscreen'
  | 'Hide'
  | 'HideOthers'
  | 'ShowAll'
  | 'CloseWindow'
  | 'Quit';

/** A native menu item as the page describes it: a submenu, an action, a predefined item or the About item. */
export type MenuItemSpec =
  | { text: string; items: MenuItemSpec[] }
  | { text: string; action: Channel<null>; accelerator?: string }
  | { item: PredefinedMenuItem; text?: string }
  | { item: { About: { name?: string; version?: string; icon?: ResourceId | null } }; text?: string };

/** A file copied onto the system clipboard: its path and the media type its name gives. */
export interface ClipboardFile {
  path: string;
  type: string;
}

/** The head of an HTTP response; the body is read through its id `rid`. */
export interface HttpResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: ResourceId;
}

type Empty = Record<string, never>;

/** Command name to argument and result records. */
export interface HostCommands {
  /** The Markdown paths named on the command line, in order. */
  get_startup_files: { args: Empty; result: string[] };
  /** Opens the developer tools when closed, closes them when open. */
  open_devtools: { args: Empty; result: null };
  /** Answers at once, then runs the page's `window.print()`. */
  print_window: { args: Empty; result: null };
  /** Runs a program (no shell) in `cwd` for at most max(1000, timeoutMs) ms. */
  run_command: {
    args: { command: string; args: string[]; cwd: string; timeoutMs: number };
    result: CommandOutput;
  };

  /** Starts calling `handler` for the named host event; answers the listener's id. */
  event_listen: { args: { event: HostEventName; handler: Channel<never> }; result: number };
  /** Stops one listener of the event. */
  event_unlisten: { args: { event: HostEventName; eventId: number }; result: null };
  /** Releases a host object. */
  resources_close: { args: { rid: ResourceId }; result: null };
  /** Opens an http, https, mailto or tel address with the desktop's handler. */
  opener_open_url: { args: { path: string }; result: null };

  /** Whether something exists at the path (links followed). */
  fs_exists: { args: { path: string }; result: boolean };
  /** Makes a folder with `mode` (less the umask); `recursive` makes missing parents and accepts an existing folder. */
  fs_mkdir: { args: { path: string; options?: RecursiveOption & { mode?: number } }; result: null };
  /** The folder's entries, one level deep. */
  fs_read_dir: { args: { path: string }; result: DirEntry[] };
  /** The file's bytes. */
  fs_read_file: { args: { path: string }; result: Uint8Array<ArrayBuffer> };
  /** The text file's raw bytes; the page decodes them as UTF-8. */
  fs_read_text_file: { args: { path: string }; result: Uint8Array };
  /** Kind, size and modification time of what the path names. */
  fs_stat: { args: { path: string }; result: FileInfo };
  /** The file's identity, size, time and content hash; `exists` false when nothing is there. */
  fs_fingerprint: { args: { path: string }; result: FileFingerprint };
  /** Replaces the file atomically with the bytes (sent as the request body, the path in a header). */
  fs_write_file: { args: { path: string; data: Uint8Array }; result: null };
  /** Replaces the file atomically with the text's UTF-8 bytes (the body; the path in a header). */
  fs_write_text_file: { args: { path: string; data: Uint8Array }; result: null };
  /** Removes a file, a link or a folder (`recursive`: with its content, never following a link). */
  fs_remove: { args: { path: string; options?: RecursiveOption }; result: null };
  /** The path of a base folder. */
  path_resolve_directory: { args: { directory: BaseDirectory }; result: string };

  /** The native open dialog: the chosen path, the paths when `multiple`, or null when cancelled. */
  dialog_open: { args: { options: OpenDialogOptions }; result: string | string[] | null };
  /** The native save dialog: the chosen path, or null when cancelled. */
  dialog_save: { args: { options: SaveDialogOptions }; result: string | null };
  /** A native message box: "Ok" when closed; with "YesNo" the answer "Yes" or "No" (also on Escape). */
  dialog_message: {
    args: { message: string; title?: string; kind?: MessageKind; buttons?: MessageButtons };
    result: 'Ok' | 'Yes' | 'No';
  };

  /**
   * What the system clipboard holds for an image paste: the files copied onto it, else its image
   * as PNG bytes, else null (text or nothing). The files' bytes are read with `fs_read_file`.
   */
  clipboard_read_image: { args: Empty; result: ClipboardFile[] | Uint8Array<ArrayBuffer> | null };

  /** Sets the window title (the page's own title never reaches the window). */
  window_set_title: { args: { value: string }; result: null };
  /** Sets the window's theme; the page's prefers-color-scheme follows it. */
  window_set_theme: { args: { value: WindowTheme }; result: null };
  /** Destroys the window; the program ends. */
  window_destroy: { args: Empty; result: null };
  /** The page listens for keys: the host hands it, as key events, those typed while it loaded. */
  window_take_held_keys: { args: Empty; result: null };
  /** The application's version. */
  app_version: { args: Empty; result: string };
  /** The default window icon as an image resource, or null when there is none. */
  app_default_window_icon: { args: Empty; result: ResourceId | null };

  /** Opens (or finds) the store persisted in the named file of the program's data folder. */
  store_load: { args: { path: string; options?: Record<string, unknown> }; result: ResourceId };
  /** The id of the already opened store of the file, or null. */
  store_get_store: { args: { path: string }; result: ResourceId | null };
  /** One key's value, or null when the store has none. */
  store_get: { args: { rid: ResourceId; key: string }; result: unknown };
  /** Whether the store has the key. */
  store_has: { args: { rid: ResourceId; key: string }; result: boolean };
  /** Empties the store's memory. */
  store_clear: { args: { rid: ResourceId }; result: null };
  /** Empties the store's memory (it has no defaults). */
  store_reset: { args: { rid: ResourceId }; result: null };
  /** The store's keys, in its order. */
  store_keys: { args: { rid: ResourceId }; result: string[] };
  /** The store's values, in its order. */
  store_values: { args: { rid: ResourceId }; result: unknown[] };
  /** The number of keys. */
  store_length: { args: { rid: ResourceId }; result: number };
  /** Reads the store's file again. */
  store_reload: { args: { rid: ResourceId }; result: null };
  /** Every [key, value] pair of an opened store, in the store's order. */
  store_entries: { args: { rid: ResourceId }; result: [string, unknown][] };
  /** Sets one key in the store's memory. */
  store_set: { args: { rid: ResourceId; key: string; value: unknown }; result: null };
  /** Deletes one key from the store's memory; answers whether it was there. */
  store_delete: { args: { rid: ResourceId; key: string }; result: boolean };
  /** Writes the store to its file. */
  store_save: { args: { rid: ResourceId }; result: null };
  /** Moves a settings file that cannot be read aside under a new name; answers that name. */
  store_set_aside: { args: { path: string }; result: string };
  /** Hands the host the page's text (the body) and its record of the document, kept across a reload. */
  draft_put: { args: { data: Uint8Array; offset: number; dirty?: boolean; state?: unknown }; result: null };
  /** The file-size limit of the program (ulimit -f) in bytes, or null when there is none. */
  host_file_size_limit: { args: Empty; result: number | null };
  /** What the page last handed over, or null when it never did. */
  draft_get: { args: Empty; result: { dirty: boolean; text: string; state: unknown } | null };
  /** What went wrong at start-up without stopping it. */
  startup_notices: { args: Empty; result: string[] };
  /** The AI key's entry of the credential store, or null when there is none. */
  credential_read: { args: Empty; result: string | null };
  /** Writes the AI key's entry of the credential store. */
  credential_write: { args: { value: string }; result: null };
  /** Deletes the AI key's entry; succeeds also when there was none. */
  credential_delete: { args: Empty; result: null };

  /** Builds a request; answers its id. */
  http_fetch: {
    args: { method: string; url: string; headers: [string, string][]; body: number[] | null };
    result: ResourceId;
  };
  /** Sends a built request; answers the response head. */
  http_fetch_send: { args: { rid: ResourceId }; result: HttpResponseHead };
  /** The next chunk of a response body; an empty array at its end. */
  http_fetch_read_body: { args: { rid: ResourceId }; result: Uint8Array };
  /** Cancels a request. */
  http_fetch_cancel: { args: { rid: ResourceId }; result: null };
  /** Cancels reading a response body. */
  http_fetch_cancel_body: { args: { rid: ResourceId }; result: null };

  /** Builds a native menu from the page's tree; answers its id. */
  menu_new: { args: { kind: 'Menu'; options: { items: MenuItemSpec[] } }; result: ResourceId };
  /** Sets a menu as the application's menu (the window's menu bar), releasing the one it replaces. */
  menu_set_as_app_menu: { args: { rid: ResourceId }; result: null };
}

/** Any command name of the table. */
export type HostCommand = keyof HostCommands;

/** The argument record of a command. */
export type HostArgs<K extends HostCommand> = HostCommands[K]['args'];

/** The result of a command. */
export type HostResult<K extends HostCommand> = HostCommands[K]['result'];
