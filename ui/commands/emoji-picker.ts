import type { EditorView } from '@codemirror/view';
import { createEl, createTextEl } from '../core/create-el';
import { LazyImport } from '../core/lazy-import';
import type { DialogData, DialogHandlers, DialogProps } from '../workbench/dialog-renderer';
import { runDialog } from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { replaceMainSelection } from './primitives';

/** The emoji on each category's tab. */
export const emojiCategoryIcons: ReadonlyMap<string, string> = new Map([
  ['Smileys & Emotion', '😀'],
  ['People & Body', '🧑'],
  ['Animals & Nature', '🐻'],
  ['Food & Drink', '🍔'],
  ['Travel & Places', '🚗'],
  ['Activities', '⚽'],
  ['Objects', '💡'],
  ['Symbols', '❤️'],
  ['Flags', '🚩'],
]);

const FALLBACK_ICON = '✨';

/** The tables the picker shows: every short code with its emoji, and each tab's codes. */
export type EmojiTables = Pick<typeof import('../dialect/emoji-table'), 'emojiTable' | 'emojiCategories'>;

/** The emoji tables, loaded when the picker first opens: the page's first frame does without them. */
const pageEmojiTables = new LazyImport<EmojiTables>(() => import('../dialect/emoji-table'));

/**
 * The picker of the tables in `props.tables`: category tabs, a search box and a grid; a click on
 * an emoji answers with its code.
 */
export function renderEmojiPicker(
  container: HTMLElement,
  props: DialogProps,
  handlers: DialogHandlers,
): () => void {
  const { emojiTable, emojiCategories } = props.tables as EmojiTables;
  const categories = [...emojiCategories.keys()];
  let current = categories[0] ?? '';
  let query = '';

  const root = createEl('div', 'dreva-dialog-form dreva-dialog-form--emoji');
  const head = createEl('div', 'dreva-dialog-table-head', { style: 'padding-bottom: 8px;' });
  head.append(createTextEl('span', 'dreva-dialog-table-title', '插入 Emoji'));
  const tabs = createEl('div', 'dreva-emoji-tabs');
  const tabButtons = categories.map((name) => {
    const tab = createTextEl('button', 'dreva-emoji-tab', emojiCategoryIcons.get(name) ?? FALLBACK_ICON);
    tab.type = 'button';
    tab.dataset.category = name;
    tab.title = name;
    return tab;
  });
  tabs.append(...tabButtons);
  const field = createEl('label', 'dreva-dialog-field', { style: 'padding: 12px 24px 0;' });
  const search = createEl('input', 'dreva-emoji-search', { placeholder: '搜索表情名称' });
  search.type = 'search';
  field.append(search);
  const scroll = createEl('div', 'dreva-dialog-form-scroll-area');
  const grid = createEl('div', 'dreva-emoji-grid', { role: 'listbox' });
  scroll.append(grid);
  root.append(head, tabs, field, scroll);

  const button = (name: string): HTMLButtonElement | null => {
    const emoji = emojiTable.get(name);
    if (emoji === undefined) return null;
    const item = createEl('button', 'dreva-emoji-item', { title: `:${name}:` });
    item.type = 'button';
    item.dataset.code = name;
    item.append(createTextEl('span', 'dreva-emoji-char', emoji));
    return item;
  };
  const fill = () => {
    for (const tab of tabButtons)
      tab.classList.toggle('active', query === '' && tab.dataset.category === current);
    const names =
      query === ''
        ? (emojiCategories.get(current) ?? [])
        : categories.flatMap((name) =>
            (emojiCategories.get(name) ?? []).filter((code) => code.includes(query)),
          );
    const buttons = names.flatMap((name) => button(name) ?? []);
    if (buttons.length === 0 && query !== '')
      grid.replaceChildren(createTextEl('div', 'dreva-emoji-empty', '无结果'));
    else grid.replaceChildren(...buttons);
  };

  tabs.addEventListener('click', (event) => {
    const tab = (event.target as Element).closest<HTMLElement>('.dreva-emoji-tab');
    if (!tab?.dataset.category) return;
    current = tab.dataset.category;
    query = '';
    search.value = '';
    fill();
  });
  search.addEventListener('input', () => {
    query = search.value.trim().toLowerCase();
    fill();
  });
  grid.addEventListener('click', (event) => {
    const item = (event.target as Element).closest<HTMLElement>('.dreva-emoji-item');
    if (item?.dataset.code) handlers.onSubmit({ code: `:${item.dataset.code}:` });
  });

  fill();
  container.append(root);
  search.focus();
  return () => root.remove();
}

/** Writes the short code of an emoji picked from the grid. */
export class EmojiCommand implements EditorCommand {
  readonly dialogType = 'emoji';
  readonly renderDialog = renderEmojiPicker;

  async execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    const tables = pageEmojiTables.current ?? (await pageEmojiTables.load());
    return runDialog<DialogData>(view, ctx, this.dialogType, { tables }, (v, a) => {
      if (typeof a.code !== 'string' || a.code === '') return false;
      replaceMainSelection(v, a.code);
      return true;
    });
  }
}
