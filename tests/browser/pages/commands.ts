// Test page of the editing commands: a real source editor, the dialog host with the program's
// renderer table and the command bridge on one bus, as the editor shell wires them, under the
// program's stylesheet.
import '../../../ui/styles/index.css';
import { commandTable } from '../../../ui/app/features';
import { CommandBridge } from '../../../ui/commands/command-bridge';
import { EventBus } from '../../../ui/core/event-bus';
import { Logger } from '../../../ui/core/logger';
import { SourceEditor } from '../../../ui/editor/source-editor';
import { DialogHost } from '../../../ui/workbench/dialog-host';

const bus = new EventBus();
const logger = new Logger();
const root = document.querySelector<HTMLElement>('.dreva')!;
const editor = new SourceEditor(root.querySelector<HTMLElement>('.dreva-editor')!, bus, { value: '' });
new DialogHost(root, bus, commandTable.dialogRenderers, logger);
new CommandBridge(
  commandTable,
  bus,
  undefined,
  logger,
  () => editor.view,
  () => null,
);

declare global {
  interface Window {
    cmd: {
      run(id: string): void;
      text(): string;
      setText(text: string): void;
      registrySize: number;
    };
    __testReady: boolean;
  }
}

window.cmd = {
  run: (id) => bus.emit('editor:command', { command: id }),
  text: () => editor.getMarkdown(),
  setText: (text) =>
    editor.view.dispatch({
      changes: { from: 0, to: editor.view.state.doc.length, insert: text },
      selection: { anchor: text.length },
    }),
  registrySize: commandTable.commands.size,
};
window.__testReady = true;
