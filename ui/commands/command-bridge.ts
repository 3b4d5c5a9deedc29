import type { EditorView } from '@codemirror/view';
import type { EventBus } from '../core/event-bus';
import { Logger } from '../core/logger';
import type { ParserStore } from '../markdown/parser-store';
import type { ThemeManager } from '../styles/theme-manager';
import type { CommandRegistry } from './registry';

/** Runs every "editor:command" of the shell's bus on the source editor's current view. */
export class CommandBridge {
  private unsubscribes: (() => void)[] = [];

  constructor(
    registry: CommandRegistry,
    eventBus: EventBus,
    theme: ThemeManager | undefined,
    logger: Logger | undefined,
    getView: () => EditorView,
    getStore: () => ParserStore | null,
  ) {
    const ctx = { eventBus, theme, logger, getStore };
    this.unsubscribes.push(
      eventBus.on('editor:command', ({ command, payload }) => {
        const result = registry.run(getView(), command, payload, ctx);
        // Nobody awaits a command; a failure would otherwise go unseen.
        if (result instanceof Promise) {
          result.catch((error: unknown) =>
            (logger ?? new Logger()).logE('[dreva-desktop] command failed', command, error),
          );
        }
      }),
    );
  }

  /** Stops listening; later events run nothing. */
  destroy(): void {
    for (const off of this.unsubscribes.splice(0)) off();
  }
}
