/** Named values handed to a dialog renderer (initial values, variant). */
export type DialogProps = Record<string, unknown>;

/** What a dialog submits: a record of named values. */
export type DialogData = Record<string, unknown>;

/** The two ways a dialog renderer answers. */
export interface DialogHandlers {
  onSubmit(data: DialogData): void;
  onCancel(): void;
}

/** Builds a dialog's content in the container; what it returns removes it again. */
export type DialogRenderer = (
  container: HTMLElement,
  props: DialogProps,
  handlers: DialogHandlers,
) => (() => void) | void;

/** A command that owns a dialog: its type and the renderer the host shows for it. */
export interface DialogCommand {
  dialogType: string;
  renderDialog: DialogRenderer;
}

/** Whether an object is a command that owns a dialog. */
export function isDialogCommand(object: unknown): object is DialogCommand {
  if (object === null || object === undefined || typeof object !== 'object') return false;
  return 'dialogType' in object && 'renderDialog' in object && typeof object.renderDialog === 'function';
}

/** Dialog type to renderer, built from a command table; a later command of a type replaces an earlier one. */
export function collectDialogRenderers(
  commands: ReadonlyMap<unknown, unknown> | Iterable<unknown>,
): Map<string, DialogRenderer> {
  const table = new Map<string, DialogRenderer>();
  const values = commands instanceof Map ? commands.values() : (commands as Iterable<unknown>);
  for (const command of values) {
    if (isDialogCommand(command)) table.set(String(command.dialogType), command.renderDialog.bind(command));
  }
  return table;
}
