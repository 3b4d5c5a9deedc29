import type { EditorView } from '@codemirror/view';
import type { AiRunner } from '../ai/ai-edit-extensions';
import type { EventBus } from '../core/event-bus';
import type { Logger } from '../core/logger';
import type { ParserStore } from '../markdown/parser-store';
import type { ThemeManager } from '../styles/theme-manager';

/** What a command receives besides its view and payload; any member may be missing. */
export interface CommandContext {
  eventBus?: EventBus;
  theme?: ThemeManager;
  logger?: Logger;
  getStore?: () => ParserStore | null;
  onAiRequest?: AiRunner;
}

/** The two answers a dialog renderer can give. */
export interface DialogHandlers {
  onSubmit(data: unknown): void;
  onCancel(): void;
}

/** Renders a dialog's body into its container and returns the clean-up. */
export type CommandDialogRenderer = (
  container: HTMLElement,
  props: Record<string, unknown>,
  handlers: DialogHandlers,
) => () => void;

/** One editing action, run by id; created once and shared by every editor shell. */
export interface EditorCommand {
  execute(view: EditorView, payload: unknown, ctx: CommandContext): boolean | Promise<boolean>;
  /** Present on commands that own a dialog. */
  readonly dialogType?: string;
  renderDialog?: CommandDialogRenderer;
  /** True for commands that never touch the document (themes), so they still run while it is locked. */
  readonly leavesDocument?: boolean;
}
