// This folder's registry with no feature added, for the tests of its commands.
import type { EditorView } from '@codemirror/view';
import type { CommandContext } from '../editor-command';
import { CommandRegistry } from '../registry';

/** The editing, own and theme commands. */
export const editingRegistry = new CommandRegistry();

/** Dialog type to renderer of the editing commands. */
export const dialogRenderers = editingRegistry.dialogRenderers;

/** Runs one of the editing commands on the view, as the editor shell's registry does. */
export function runEditorCommand(
  view: EditorView,
  id: string,
  payload?: unknown,
  ctx: CommandContext = {},
): boolean | Promise<boolean> {
  return editingRegistry.run(view, id, payload, ctx);
}
