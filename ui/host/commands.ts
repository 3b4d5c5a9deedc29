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

/** Handle of a host object (an opened settings store, a response body, a menu), as the host numbers it. */
export type ResourceId = number;

/** Options of a file write. */
export interface WriteFileOptions {
  append?: boolean;
  create?: boolean;
}

/** One entry of a folder listing (lstat: a symlink is neither folder nor file). */
export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

/** File information, following a symlink; `isSymlink` from lstat. */
export interface FileInfo {
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  size: number;
  mtime: number | null;
}

/** A name pattern of a file dialog. */
export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** The answer of a child process that ended by itself. */
export interface CommandOutput {
  stdout: string;
  stderr: string;
  code: number | null;
}

/** A native menu item as the page describes it. */
export type MenuItemSpec =
  | { kind: 'submenu'; text: string; items: MenuItemSpec[] }
  | { kind: 'action'; text: string; action: Channel<null>; accelerator?: string }
  | { kind: 'separator' }
  | { kind: 'predefined'; item: string; text?: string }
  | { kind: 'about'; text?: string; name: string; version: string; icon: ResourceId | null };

/** The head of an HTTP response; the body is read through `body`. */
export interface HttpResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  body: ResourceId;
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
  event_listen: { args: { event: string; handler: Channel<never> }; result: number };
  /** Stops a listener. */
  event_unlisten: { args: { event: string; eventId: number }; result: null };
  /** Releases a host object. */
  resources_close: { args: { rid: ResourceId }; result: null };
  /** Opens an http, https, mailto or tel address with the desktop's handler. */
  opener_open_url: { args: { path: string }; result: null };

  /** Whether the path exists. */
  fs_exists: { args: { path: string }; result: boolean };
  /** Creates a folder. */
  fs_mkdir: { args: { path: string; options?: { recursive?: boolean } }; result: null };
  /** The folder's entries. */
  fs_read_dir: { args: { path: string }; result: DirEntry[] };
  /** The file's bytes. */
  fs_read_file: { args: { path: string }; result: Uint8Array };
  /** The text file's bytes (the caller decodes them). */
  fs_read_text_file: { args: { path: string }; result: Uint8Array };
  /** File information. */
  fs_stat: { args: { path: string }; result: FileInfo };
  /** Writes the bytes atomically. */
  fs_write_file: { args: { path: string; data: Uint8Array; options?: WriteFileOptions }; result: null };
  /** Writes UTF-8 text bytes atomically. */
  fs_write_text_file: { args: { path: string; data: Uint8Array; options?: WriteFileOptions }; result: null };
  /** Removes a file or folder, never following a symlink out of it. */
  fs_remove: { args: { path: string; options?: { recursive?: boolean } }; result: null };
  /** A base folder ("temp" is this run's private folder). */
  path_resolve_directory: { args: { directory: string; path?: string }; result: string };

  /** Open dialog: a path, a list of paths when `multiple`, or null when cancelled. */
  dialog_open: {
    args: { multiple?: boolean; directory?: boolean; defaultPath?: string; filters?: DialogFilter[] };
    result: string | string[] | null;
  };
  /** Save dialog: a path or null. */
  dialog_save: { args: { defaultPath?: string; filters?: DialogFilter[] }; result: string | null };
  /** Message box ("Ok"), or the yes/no question when `buttons` is "YesNo" ("Yes" or "No"). */
  dialog_message: {
    args: { message: string; title?: string; kind?: 'info' | 'warning' | 'error'; buttons?: 'Ok' | 'YesNo' };
    result: 'Ok' | 'Yes' | 'No';
  };

  /** Sets the window title. */
  window_set_title: { args: { value: string }; result: null };
  /** Sets the window theme; null follows the desktop. */
  window_set_theme: { args: { value: 'light' | 'dark' | null }; result: null };
  /** Destroys the window (after the page allowed a close request). */
  window_destroy: { args: Empty; result: null };
  /** The program's version. */
  app_version: { args: Empty; result: string };
  /** The default window icon as an image resource, or null. */
  app_default_window_icon: { args: Empty; result: ResourceId | null };

  /** Opens (or finds) the store persisted in the named file of the program's data folder. */
  store_load: { args: { path: string; options?: Record<string, unknown> }; result: ResourceId };
  /** Every [key, value] pair of an opened store, in the store's order. */
  store_entries: { args: { rid: ResourceId }; result: [string, unknown][] };
  /** Sets one key in the store's memory. */
  store_set: { args: { rid: ResourceId; key: string; value: unknown }; result: null };
  /** Deletes one key from the store's memory; answers whether it was there. */
  store_delete: { args: { rid: ResourceId; key: string }; result: boolean };
  /** Writes the store to its file. */
  store_save: { args: { rid: ResourceId }; result: null };
  /** The AI key's entry of the credential store, or null when there is none. */
  credential_read: { args: Empty; result: string | null };
  /** Writes the AI key's entry of the credential store. */
  credential_write: { args: { value: string }; result: null };
  /** Deletes the AI key's entry; succeeds also when there was none. */
  credential_delete: { args: Empty; result: null };

  /** Builds a request; answers its id. */
  http_fetch: {
    args: { method: string; url: string; headers: [string, string][]; data: number[] | null };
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

  /** Builds a native menu from the page's tree; answers its resource id. */
  menu_new: { args: { items: MenuItemSpec[] }; result: ResourceId };
  /** Sets a menu as the window's menu bar, releasing the one it replaces. */
  menu_set_as_window_menu: { args: { rid: ResourceId }; result: null };
}

/** Any command name of the table. */
export type HostCommand = keyof HostCommands;

/** The argument record of a command. */
export type HostArgs<K extends HostCommand> = HostCommands[K]['args'];

/** The result of a command. */
export type HostResult<K extends HostCommand> = HostCommands[K]['result'];
