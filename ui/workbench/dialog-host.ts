import { createEl } from '../core/create-el';
import type { EventBus } from '../core/event-bus';
import { Logger } from '../core/logger';
import type { DialogData, DialogHandlers, DialogProps, DialogRenderer } from './dialog-renderer';
import { holdFocus, holdsKeyboard } from './modal-focus';

/** How long the closing fade of a dismissed dialog lasts before the host hides. */
export const DIALOG_CLOSE_MS = 200;

const LOG_PREFIX = '[dreva-desktop]';

/** Where the host reports a renderer or clean-up that threw. */
export type DialogHostLogger = Pick<Logger, 'logE'>;

/**
 * The modal overlay of one editor shell: shows one dialog at a time through the renderer of its
 * type and answers every request that reaches it with exactly one "editor:dialog:result".
 */
export class DialogHost {
  private readonly el: HTMLDivElement;
  private readonly eventBus: EventBus;
  private readonly renderers: ReadonlyMap<string, DialogRenderer>;
  private readonly logger: DialogHostLogger;
  private readonly offs: (() => void)[] = [];
  private activeId: string | null = null;
  private cleanup: (() => void) | null = null;
  private releaseFocus: (() => void) | null = null;
  // The panel of the dialog shown last; replaced by the next one.
  private panel: HTMLElement;
  private closingTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    parent: HTMLElement,
    eventBus: EventBus,
    renderers: ReadonlyMap<string, DialogRenderer>,
    logger: DialogHostLogger = new Logger(),
  ) {
    this.eventBus = eventBus;
    this.renderers = renderers;
    this.logger = logger;
    this.el = createEl('div', 'dreva-dialog-host');
    this.el.hidden = true;
    this.panel = this.el;
    parent.append(this.el);

    const doc = parent.ownerDocument;
    const onKeydown = (event: KeyboardEvent) => {
      // A dialog of another host shown over this one takes the key first.
      if (event.key !== 'Escape' || this.activeId === null || !holdsKeyboard(this.panel)) return;
      event.preventDefault();
      this.dismiss(true);
    };
    doc.addEventListener('keydown', onKeydown);
    this.offs.push(() => doc.removeEventListener('keydown', onKeydown));
    this.offs.push(
      eventBus.on('editor:dialog:open', (request) => this.show(request.id, request.type, request.props)),
    );
  }

  /** The overlay element (hidden while no dialog is shown). */
  get element(): HTMLElement {
    return this.el;
  }

  /** Shows the dialog of a request, answering any dialog still open as cancelled first. */
  show(id: string, type: string, props?: DialogProps): void {
    this.cancelActive();
    // Taken before the renderer runs: one that focuses its own control (the emoji picker's search)
    // would otherwise leave the focus nowhere to go back to.
    const before = this.el.ownerDocument.activeElement;
    this.activeId = id;
    this.el.hidden = false;

    const backdrop = createEl('button', 'dreva-dialog-backdrop', { type: 'button', 'aria-label': '关闭' });
    backdrop.addEventListener('click', () => this.dismiss(true));
    // Focusable itself, so a dialog without controls still holds the keyboard.
    const panel = createEl('div', 'dreva-dialog-panel', {
      role: 'dialog',
      'aria-modal': 'true',
      tabindex: '-1',
    });
    const body = createEl('div', 'dreva-dialog-body');
    panel.append(body);
    this.panel = panel;
    this.el.replaceChildren(backdrop, panel);

    // Bound to this request: a renderer that answers late cannot finish a dialog that replaced it.
    const finish = (cancelled: boolean, data?: DialogData) => {
      if (this.activeId !== id) return;
      this.teardown();
      this.eventBus.emit('editor:dialog:result', cancelled ? { id, cancelled } : { id, cancelled, data });
    };
    const handlers: DialogHandlers = {
      onSubmit: (data) => finish(false, data),
      onCancel: () => finish(true),
    };

    const renderer = this.renderers.get(type);
    if (!renderer) {
      finish(true);
      return;
    }
    let cleanup: (() => void) | void;
    try {
      cleanup = renderer(body, props ?? {}, handlers);
    } catch (error) {
      this.logger.logE(LOG_PREFIX, `dialog "${type}" failed to render:`, error);
      finish(true);
      return;
    }
    // The renderer may already have answered; then its clean-up is all that is left to run.
    if (this.activeId === id) this.cleanup = typeof cleanup === 'function' ? cleanup : null;
    else if (typeof cleanup === 'function') this.runCleanup(cleanup);
    if (this.activeId === id) this.releaseFocus = holdFocus(panel, before);
  }

  /** Closes the open dialog with the closing fade; `notify` answers it as cancelled. */
  dismiss(notify: boolean): void {
    const id = this.activeId;
    if (id === null) return;
    this.activeId = null;
    this.takeCleanup();
    this.el.classList.add('is-closing');
    clearTimeout(this.closingTimer);
    this.closingTimer = setTimeout(() => {
      this.closingTimer = undefined;
      if (this.activeId !== null) return;
      this.el.classList.remove('is-closing');
      this.teardown();
    }, DIALOG_CLOSE_MS);
    if (notify) this.eventBus.emit('editor:dialog:result', { id, cancelled: true });
  }

  /** Answers an open dialog as cancelled and removes it at once, cutting a closing fade short. */
  cancelActive(): void {
    clearTimeout(this.closingTimer);
    this.closingTimer = undefined;
    const id = this.activeId;
    this.el.classList.remove('is-closing');
    this.teardown();
    if (id !== null) this.eventBus.emit('editor:dialog:result', { id, cancelled: true });
  }

  /** Runs the dialog's clean-up once, hides the host and empties it. */
  teardown(): void {
    this.takeCleanup();
    this.activeId = null;
    this.el.hidden = true;
    this.el.replaceChildren();
  }

  /** Answers an open dialog as cancelled, removes the host and its listeners. */
  destroy(): void {
    this.cancelActive();
    this.el.remove();
    for (const off of this.offs.splice(0)) off();
  }

  // Forgotten before it runs, so a dismiss followed by a teardown runs it exactly once.
  private takeCleanup(): void {
    this.releaseFocus?.();
    this.releaseFocus = null;
    const cleanup = this.cleanup;
    this.cleanup = null;
    if (cleanup) this.runCleanup(cleanup);
  }

  private runCleanup(cleanup: () => void): void {
    try {
      cleanup();
    } catch (error) {
      this.logger.logE(LOG_PREFIX, 'dialog clean-up failed:', error);
    }
  }
}
