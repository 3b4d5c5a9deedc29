import type { EditorView } from '@codemirror/view';
import { collectDialogRenderers } from '../workbench/dialog-renderer';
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

type Row = readonly [string, EditorCommand];

// In the command table's order; the order decides which command's renderer a shared dialog type keeps.
const rows: readonly Row[] = [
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
  ...themeCommands,
];

/** Every command by id; only the table's own entries count ("toString" finds nothing). */
export const commandRegistry: ReadonlyMap<string, EditorCommand> = new Map(rows);

/** Dialog type to renderer, for the dialog host. */
export const dialogRenderers = collectDialogRenderers(commandRegistry);

/** Whether the editor refuses changes now (an AI edit is generating or has pending hunks). */
export function documentLocked(view: EditorView): boolean {
  return view.state.readOnly;
}

/** Runs a command by id on the view; false when the id is unknown or the command did nothing. */
export function runEditorCommand(
  view: EditorView,
  id: string,
  payload?: unknown,
  ctx: CommandContext = {},
): boolean | Promise<boolean> {
  const command = commandRegistry.get(id);
  if (!command) return false;
  // While an AI edit holds the document, a command's edit would land under its proposed hunks.
  if (!command.leavesDocument && documentLocked(view)) return false;
  view.focus();
  return command.execute(view, payload, ctx);
}
