import { isolateHistory } from '@codemirror/commands';
import type { EditorView } from '@codemirror/view';
import type { DialogData, DialogProps } from '../workbench/dialog-renderer';
import { requestDialog } from '../workbench/request-dialog';
import type { CommandContext } from './editor-command';

/**
 * The sequence every dialog command follows: no bus, no dialog; a cancelled dialog writes nothing;
 * an answer is written at the main selection of the moment it arrives.
 */
export async function runDialog<T extends DialogData>(
  view: EditorView,
  ctx: CommandContext,
  type: string,
  props: DialogProps | undefined,
  write: (view: EditorView, answer: T) => boolean,
): Promise<boolean> {
  if (!ctx.eventBus) return false;
  const answer = await requestDialog<T>(ctx.eventBus, type, props);
  if (answer === null) return false;
  // The editor may have been locked by an AI edit while the dialog was open.
  if (view.state.readOnly) return false;
  // A quick answer would otherwise join the typing of the last moments in one undo step.
  view.dispatch({ annotations: isolateHistory.of('before') });
  return write(view, answer);
}

/** The selected text of the main selection, empty for a cursor. */
export function selectedText(view: EditorView): string {
  const { from, to } = view.state.selection.main;
  return view.state.sliceDoc(from, to);
}

/** The trimmed text of a value, empty for anything but a text. */
export function trimmed(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** `{ [name]: text }` when the trimmed text is non-empty, else nothing: an optional answer member. */
export function optional<K extends string>(name: K, value: unknown): Partial<Record<K, string>> {
  const text = trimmed(value);
  return text ? ({ [name]: text } as Record<K, string>) : {};
}

/** A text cut to `max` characters with a suffix, or the fallback when it is blank. */
export function shortened(text: string, max: number, suffix: string, fallback: string): string {
  const t = text.trim();
  if (!t) return fallback;
  return t.length > max ? t.slice(0, max) + suffix : t;
}

/** The value of a select that offers existing ids and "__NEW__", or the trimmed custom id. */
export const NEW_ID_OPTION = '__NEW__';

/** The id a select-or-custom pair of fields answers: the select's value, or the custom text for "__NEW__". */
export function chosenId(selected: unknown, custom: unknown): string {
  const value = typeof selected === 'string' ? selected : '';
  return value && value !== NEW_ID_OPTION ? value : trimmed(custom);
}

/** Shows and requires the custom-id field exactly while the select holds "__NEW__". */
export function bindCustomIdToggle(
  form: HTMLFormElement,
  selectName: string,
  customName: string,
): () => void {
  const select = form.querySelector<HTMLSelectElement>(`select[name="${selectName}"]`);
  const input = form.querySelector<HTMLInputElement>(`input[name="${customName}"]`);
  if (!select || !input) return () => {};
  const label = input.closest('label');
  const sync = (focus: boolean) => {
    const isNew = select.value === NEW_ID_OPTION;
    if (label) label.hidden = !isNew;
    // A required control in a hidden field would block the submit without a visible notice.
    input.required = isNew;
    if (isNew && focus) input.focus();
  };
  const onChange = () => sync(true);
  sync(false);
  select.addEventListener('change', onChange);
  return () => select.removeEventListener('change', onChange);
}

/** Appends a suggestion list of existing ids to the form and points the input at it. */
export function attachSuggestions(
  form: HTMLFormElement,
  inputName: string,
  listId: string,
  options: readonly { value: string; text: string }[],
): void {
  if (options.length === 0) return;
  const list = document.createElement('datalist');
  list.id = listId;
  for (const { value, text } of options) {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = text;
    list.append(option);
  }
  form.append(list);
  form.querySelector<HTMLInputElement>(`input[name="${inputName}"]`)?.setAttribute('list', listId);
}
