// The overlay of a running AI edit: it covers the editor shell, takes the focus (and gives it back
// to the editor when it goes), shows the model's reasoning and the partial answer as they stream
// in, and cancels on Escape.
import { ViewPlugin, type EditorView, type ViewUpdate } from '@codemirror/view';
import { createEl, createTextEl } from '../core/create-el';
import { EventBus } from '../core/event-bus';
import type { Logger } from '../core/logger';
import type { PreviewRenderer, ThemeSource } from '../preview/preview-renderer';
import { RENDERER_FAILED, type RendererCode } from '../preview/renderer-code';
import { pageRendererCode } from '../dialect/preview-chunk';
import { holdFocus } from '../workbench/modal-focus';
import { AI_IDLE, aiEditStateOf, setAiEditState, type AiEditState } from './ai-edit-state';

/** Title of the overlay while a request runs. */
export const AI_MASK_TITLE = '正在处理，请稍候... (按 Esc 取消)';
/** Summary of the reasoning disclosure. */
export const AI_THINKING_SUMMARY = '思考过程';

// The editor shell's root; the overlay covers all of it.
const SHELL_CLASS = 'dreva';

// The names of the overlay's two renderers: a style in the answer or in the reasoning stays in its
// own box, and the document's own styles reach neither.
const THINKING_SCOPE = 'ai-thinking';
const ANSWER_SCOPE = 'ai-answer';

function privateRenderer(
  { PreviewRenderer, dialect }: RendererCode,
  mount: HTMLElement,
  scope: string,
  theme: ThemeSource,
  logger: Logger,
): PreviewRenderer {
  // Nothing is ever sent on this bus: the renderer only needs one to listen on.
  const eventBus = new EventBus(false, '', logger);
  return new PreviewRenderer({ mount, scope, dialect, theme, eventBus, logger });
}

// A generation ends when the state leaves it; its request must not run on for nothing.
function abortLeftGeneration(before: AiEditState, after: AiEditState): void {
  if (before.phase !== 'generating') return;
  if (after.phase === 'generating' && after.genId === before.genId) return;
  before.abortController.abort();
}

/** The view plugin that owns the overlay of the generating phase. */
export class AiMaskPluginValue {
  mask: HTMLElement | null = null;
  thinkingDetails: HTMLDetailsElement | null = null;
  thinkingMount: HTMLElement | null = null;
  partialMount: HTMLElement | null = null;
  bodyEl: HTMLElement | null = null;
  thinkingRenderer: PreviewRenderer | null = null;
  partialRenderer: PreviewRenderer | null = null;
  // The pieces waiting for the renderer's chunk, the last of them.
  private queued: Promise<RendererCode> | null = null;
  private releaseFocus: (() => void) | null = null;

  constructor(private readonly view: EditorView) {
    this.sync();
  }

  update(update: ViewUpdate): void {
    const before = aiEditStateOf(update.startState);
    const after = aiEditStateOf(update.state);
    if (before === after) return;
    abortLeftGeneration(before, after);
    this.sync();
  }

  /** Renders the streamed pieces in the overlay; nothing while there is none. */
  setStream(
    content: string | undefined,
    reasoning: string | undefined,
    theme: ThemeSource,
    logger: Logger,
  ): void {
    const mask = this.mask;
    if (!mask) return;
    const code = pageRendererCode.current;
    if (code && !this.queued) {
      this.show(code, content, reasoning, theme, logger);
      return;
    }
    // Pieces that come before the renderer's chunk is in, and those behind them, follow it in
    // their order; a piece of an overlay that is gone meanwhile shows nowhere.
    const queued = (this.queued ?? pageRendererCode.load()).then((loaded) => {
      if (this.queued === queued) this.queued = null;
      if (this.mask === mask) this.show(loaded, content, reasoning, theme, logger);
      return loaded;
    });
    this.queued = queued;
    queued.catch((error: unknown) => {
      if (this.queued === queued) this.queued = null;
      logger.logE(RENDERER_FAILED, error);
    });
  }

  private show(
    code: RendererCode,
    content: string | undefined,
    reasoning: string | undefined,
    theme: ThemeSource,
    logger: Logger,
  ): void {
    if (!this.thinkingMount || !this.partialMount || !this.thinkingDetails) return;
    if (reasoning) {
      this.thinkingRenderer ??= privateRenderer(code, this.thinkingMount, THINKING_SCOPE, theme, logger);
      this.thinkingRenderer.append(reasoning);
      this.thinkingDetails.hidden = false;
      this.thinkingDetails.open = true;
    }
    if (content) {
      this.partialRenderer ??= privateRenderer(code, this.partialMount, ANSWER_SCOPE, theme, logger);
      this.partialRenderer.append(content);
    }
    if (this.bodyEl) this.bodyEl.scrollTop = this.bodyEl.scrollHeight;
  }

  destroy(): void {
    // A shell rebuilt or a document replaced while a request runs ends that request.
    const state = aiEditStateOf(this.view.state);
    if (state.phase === 'generating') state.abortController.abort();
    this.removeMask();
  }

  private sync(): void {
    const generating = aiEditStateOf(this.view.state).phase === 'generating';
    if (generating && !this.mask) this.createMask();
    else if (!generating && this.mask) {
      const hadFocus = this.mask.contains(this.mask.ownerDocument.activeElement);
      const release = this.releaseFocus;
      this.releaseFocus = null;
      this.removeMask();
      // The overlay took the keyboard from the editor and gives it back, so that the keys (Escape
      // on the proposed hunks, typing) go on reaching it; after this update, not inside it.
      queueMicrotask(() => {
        release?.();
        if (hadFocus && !this.mask && this.view.dom.isConnected) this.view.focus();
      });
    }
  }

  private createMask(): void {
    const host = this.view.dom.closest<HTMLElement>(`.${SHELL_CLASS}`) ?? this.view.dom;
    const mask = createEl('div', 'dreva-ai-mask-global', { 'aria-busy': 'true', tabindex: '0' });
    const layout = createEl('div', 'dreva-ai-mask-layout');
    const header = createEl('div', 'dreva-ai-mask-header');
    header.append(
      createEl('span', 'dreva-ai-mask-spinner'),
      createTextEl('span', 'dreva-ai-mask-title', AI_MASK_TITLE),
    );
    const body = createEl('div', 'dreva-ai-mask-body');
    const details = createEl('details', 'dreva-ai-mask-thinking');
    details.hidden = true;
    const thinking = createEl('div', 'dreva-ai-mask-thinking-content dreva-render');
    details.append(createTextEl('summary', undefined, AI_THINKING_SUMMARY), thinking);
    const partial = createEl('div', 'dreva-ai-mask-partial dreva-render');
    body.append(details, partial);
    layout.append(header, body);
    mask.append(layout);
    mask.addEventListener('keydown', this.onKeydown);
    this.mask = mask;
    this.thinkingDetails = details;
    this.thinkingMount = thinking;
    this.partialMount = partial;
    this.bodyEl = body;
    host.append(mask);
    // It takes the focus, and Tab stays inside: the editor behind the overlay would take Escape
    // as its own, and the request would run on.
    this.releaseFocus = holdFocus(mask);
  }

  private readonly onKeydown = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.stopPropagation();
    event.preventDefault();
    const state = aiEditStateOf(this.view.state);
    if (state.phase === 'generating') state.abortController.abort();
    this.view.dispatch({ effects: setAiEditState.of(AI_IDLE) });
  };

  private removeMask(): void {
    this.releaseFocus?.();
    this.releaseFocus = null;
    this.thinkingRenderer?.destroy();
    this.partialRenderer?.destroy();
    this.mask?.removeEventListener('keydown', this.onKeydown);
    this.mask?.remove();
    this.mask = this.thinkingDetails = this.thinkingMount = this.partialMount = this.bodyEl = null;
    this.thinkingRenderer = this.partialRenderer = null;
  }
}

/** The overlay plugin; `view.plugin(AiMaskPlugin)` finds its `setStream`. */
export const AiMaskPlugin = ViewPlugin.fromClass(AiMaskPluginValue);
