import type { EditorView } from '@codemirror/view';
import type { EventBus } from '../core/event-bus';
import type { Logger } from '../core/logger';
import type { ParserStore } from '../markdown/parser-store';
import type { ThemeManager } from '../styles/theme-manager';
import type { DialogRenderer } from '../workbench/dialog-renderer';

/** What a command receives besides its view and payload; any member may be missing. */
export interface CommandContext {
  eventBus?: EventBus;
  theme?: ThemeManager;
  logger?: Logger;
  getStore?: () => ParserStore | null;
}

/** One editing action, run by id; created once and shared by every editor shell. */
export interface EditorCommand {
  execute(view: EditorView, payload: unknown, ctx: CommandContext): boolean | Promise<boolean>;
  /** Present on commands that own a dialog. */
  readonly dialogType?: string;
  renderDialog?: DialogRenderer;
  /** True for commands that never touch the document (themes), so they still run while it is locked. */
  readonly leavesDocument?: boolean;
}
