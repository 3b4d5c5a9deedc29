import type { EditorView } from '@codemirror/view';
import { collectDialogRenderers, type DialogRenderer } from '../workbench/dialog-renderer';
import type { CommandContext, EditorCommand } from './editor-command';
import { BadgeCommand } from './badge';
import { blockCommands } from './block-commands';
import { cardCommands } from './card-commands';
import { EchartsCommand, MermaidCommand } from './diagram-commands';
import { FieldCommand } from './field-commands';
import { FrontmatterCommand, FrontmatterVarCommand, htmlAttrCommand } from './front-matter';
import { TimelineContainerCommand, TimelineNodeCommand } from './timeline-commands';
import { codeBlockCommands } from './code-block';
import { EmojiCommand } from './emoji-picker';
import { footnoteCommands } from './footnote';
import { formatCommands, trailingFormatCommands } from './format-commands';
import { ImageCommand, LinkCommand } from './link';
import { linkRefDefCommand, linkReferenceCommand } from './link-reference';
import { MediaCommand } from './media';
import { TableCommand } from './table';
import { insertTextCommand } from './insert-text';
import { setThemeCommand, themeCommands } from './theme-commands';

/** One command of a registry: its id and the command. */
export type CommandRow = readonly [string, EditorCommand];

/** The commands a feature outside this folder adds: its rows, and the command of an id no row names. */
export interface CommandFeature {
  readonly rows: readonly CommandRow[];
  commandFor?(id: string): EditorCommand | undefined;
}

// In the command table's order; the order decides which command's renderer a shared dialog type keeps.
const editingRows: readonly CommandRow[] = [
  ...formatCommands,
  ...codeBlockCommands,
  ['link', new LinkCommand()],
  ['image', new ImageCommand()],
  ['linkReference', linkReferenceCommand],
  ['linkRefDef', linkRefDefCommand],
  ['table', new TableCommand()],
  ['video', new MediaCommand('video')],
  ['audio', new MediaCommand('audio')],
  ['iframe', new MediaCommand('iframe')],
  ['badge', new BadgeCommand()],
  ...footnoteCommands,
  ['emoji', new EmojiCommand()],
  ['htmlAttr', htmlAttrCommand],
  ['frontmatter', new FrontmatterCommand()],
  ['frontmatterVar', new FrontmatterVarCommand()],
  ...blockCommands,
  ...cardCommands,
  ['field', new FieldCommand('basic')],
  ['fieldGroup', new FieldCommand('group')],
  ['timelineContainer', new TimelineContainerCommand()],
  ['timelineNode', new TimelineNodeCommand()],
  ['mermaid', new MermaidCommand()],
  ['echarts', new EchartsCommand()],
  ...trailingFormatCommands,
  ['setTheme', setThemeCommand],
  ['insertText', insertTextCommand],
];

/** Whether the editor refuses changes now (an AI edit is generating or has pending hunks). */
export function documentLocked(view: EditorView): boolean {
  return view.state.readOnly;
}

/** The commands by id with the dialog renderers they own: this folder's commands and the features'. */
export class CommandRegistry {
  /** Every command by id; only the table's own entries count ("toString" finds nothing). */
  readonly commands: ReadonlyMap<string, EditorCommand>;
  /** Dialog type to renderer, for the dialog host. */
  readonly dialogRenderers: ReadonlyMap<string, DialogRenderer>;
  private readonly fallbacks: readonly ((id: string) => EditorCommand | undefined)[];

  constructor(features: readonly CommandFeature[] = []) {
    // The features' commands stand between the editing commands and the themes, as in the menu.
    this.commands = new Map([...editingRows, ...features.flatMap((f) => f.rows), ...themeCommands]);
    this.dialogRenderers = collectDialogRenderers(this.commands);
    this.fallbacks = features.flatMap((f) => (f.commandFor ? [f.commandFor.bind(f)] : []));
  }

  /** The command of an id: a row's, else the first feature's that answers it. */
  find(id: string): EditorCommand | undefined {
    const own = this.commands.get(id);
    if (own) return own;
    for (const commandFor of this.fallbacks) {
      const command = commandFor(id);
      if (command) return command;
    }
    return undefined;
  }

  /** Runs a command by id on the view; false when the id is unknown or the command did nothing. */
  run(view: EditorView, id: string, payload?: unknown, ctx: CommandContext = {}): boolean | Promise<boolean> {
    const command = this.find(id);
    if (!command) return false;
    // While an AI edit holds the document, a command's edit would land under its proposed hunks.
    if (!command.leavesDocument && documentLocked(view)) return false;
    view.focus();
    return command.execute(view, payload, ctx);
  }
}
