/** Command id to editor key. */
export type ShortcutTable = Record<string, string>;

/** Overrides of the default table: a key replaces or adds, null or "" removes. */
export type ShortcutOverrides = Record<string, string | null | undefined>;

/** The nineteen default shortcuts, in the order the menu and overrides rely on. */
export const defaultShortcuts: Readonly<ShortcutTable> = Object.freeze({
  bold: 'Mod-b',
  italic: 'Mod-i',
  strikethrough: 'Shift-Mod-x',
  code: 'Shift-Mod-`',
  heading1: 'Mod-1',
  heading2: 'Mod-2',
  heading3: 'Mod-3',
  heading4: 'Mod-4',
  heading5: 'Mod-5',
  heading6: 'Mod-6',
  blockquote: 'Shift-Mod-q',
  unorderedList: 'Shift-Mod-]',
  orderedList: 'Shift-Mod-[',
  taskList: 'Shift-Mod-c',
  link: 'Mod-k',
  image: 'Shift-Mod-i',
  table: 'Mod-t',
  mathBlock: 'Shift-Mod-m',
  codeBlockBasic: 'Shift-Mod-k',
});

/** The shortcut table for the editor option: false for none, absent for the defaults, a record merged over them. */
export function resolveShortcuts(overrides?: ShortcutOverrides | false | null): ShortcutTable {
  if (overrides === false) return {};
  const table: ShortcutTable = { ...defaultShortcuts };
  if (!overrides) return table;
  for (const [id, key] of Object.entries(overrides)) {
    if (key === null || key === undefined || key === '') delete table[id];
    else table[id] = key;
  }
  return table;
}

/** Text of the error for a modifier the accelerator notation has no name for. */
export const UNKNOWN_MODIFIER_MESSAGE = 'Unknown modifier in shortcut: ';

const MODIFIERS: Readonly<Record<string, string>> = {
  Mod: 'CmdOrCtrl',
  Cmd: 'Cmd',
  Ctrl: 'Ctrl',
  Alt: 'Alt',
  Shift: 'Shift',
  Meta: 'Cmd',
};
const MODIFIER_ORDER = ['CmdOrCtrl', 'Cmd', 'Ctrl', 'Alt', 'Shift'];

/** The menu accelerator of an editor key ("Shift-Mod-x" gives "CmdOrCtrl+Shift+X"). */
export function shortcutToAccelerator(key: string): string {
  const pieces = key.split('-').filter((p) => p !== '');
  if (pieces.length === 0) return key;
  const name = pieces[pieces.length - 1];
  const modifiers = pieces.slice(0, -1).map((piece) => {
    const mapped = Object.hasOwn(MODIFIERS, piece) ? MODIFIERS[piece] : undefined;
    if (!mapped) throw new Error(`${UNKNOWN_MODIFIER_MESSAGE}${piece} (${key})`);
    return mapped;
  });
  modifiers.sort((a, b) => MODIFIER_ORDER.indexOf(a) - MODIFIER_ORDER.indexOf(b));
  return [...modifiers, name.length === 1 ? name.toUpperCase() : name].join('+');
}
