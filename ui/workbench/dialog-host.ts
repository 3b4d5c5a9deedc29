import { createEl } from '../core/create-el';
import type { EventBus } from '../core/event-bus';
import { Logger } from '../core/logger';
import type { DialogData, DialogHandlers, DialogProps, DialogRenderer } from './dialog-renderer';

/** How long the closing fade of a dismissed dialog lasts before the host hides. */
export const DIALOG_CLOSE_MS = 200;

const LOG_PREFIX = '[dreva-desktop]';

const FOCUSABLE =
  'input:not([type="hidden"]), select, textarea, button, a[href], [tabindex]:not([tabindex="-1"])';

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
    parent.append(this.el);

    const doc = parent.ownerDocument;
    const onKeydown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || this.activeId === null) return;
      event.preventDefault();
      this.dismiss(true);
    };
    doc.addEventListener('keydown', onKeydown);
    this.offs.push(() => doc.removeEventListener('keydown', onKeydown));
    // The dialog is modal for the keyboard too: Tab wraps inside the panel, and focus that lands
    // anywhere else (the editor behind the overlay) is taken back.
    const onTab = (event: KeyboardEvent) => {
      if (event.key === 'Tab' && this.activeId !== null) this.wrapTab(event);
    };
    this.el.addEventListener('keydown', onTab);
    this.offs.push(() => this.el.removeEventListener('keydown', onTab));
    const onFocusIn = (event: FocusEvent) => {
      if (this.activeId === null || !this.el.isConnected) return;
      if (event.target instanceof Node && this.el.contains(event.target)) return;
      this.focusFirst();
    };
    doc.addEventListener('focusin', onFocusIn);
    this.offs.push(() => doc.removeEventListener('focusin', onFocusIn));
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
    // A renderer that placed the focus itself (a search box) keeps its choice.
    if (this.activeId === id && !panel.contains(this.el.ownerDocument.activeElement)) this.focusFirst();
  }

  // The panel's controls that take the focus, in document order; hidden fields are left out.
  private focusables(): HTMLElement[] {
    const panel = this.el.querySelector('.dreva-dialog-panel');
    if (!panel) return [];
    return [...panel.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
      (el) => !el.closest('[hidden]') && !(el as HTMLInputElement).disabled,
    );
  }

  private focusFirst(): void {
    const [first] = this.focusables();
    (first ?? this.el.querySelector<HTMLElement>('.dreva-dialog-panel'))?.focus();
  }

  private wrapTab(event: KeyboardEvent): void {
    const all = this.focusables();
    const active = this.el.ownerDocument.activeElement;
    const at = all.indexOf(active as HTMLElement);
    const edge = event.shiftKey ? 0 : all.length - 1;
    // Inside the run the engine moves the focus; at its ends, or from outside it, it wraps here.
    if (at !== -1 && at !== edge) return;
    event.preventDefault();
    all.at(event.shiftKey ? -1 : 0)?.focus();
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
