// The floating "接受" / "拒绝" panel of every pending hunk, kept beside the hunk's first line at the
// right edge of the editor's scroller.
import { ViewPlugin, type EditorView, type ViewUpdate } from '@codemirror/view';
import { createEl, createTextEl } from '../core/create-el';
import { copyThemeClasses } from '../preview/theme-classes';
import { acceptHunk, rejectHunk } from './ai-edit-session';
import { aiEditStateOf } from './ai-edit-state';
import type { Hunk } from './line-diff';

/** The two buttons of a panel. */
export const HUNK_BUTTONS = {
  accept: { text: '接受', className: 'dreva-ai-diff-btn dreva-ai-diff-btn--accept' },
  reject: { text: '拒绝', className: 'dreva-ai-diff-btn dreva-ai-diff-btn--reject' },
} as const;

// Drawn with the current colour on a 24-unit box: a check mark or a cross inside a circle.
const ICON_PATHS = {
  accept: ['M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18z', 'M8 12.5l2.8 2.8L16.5 9.5'],
  reject: ['M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18z', 'M9 9l6 6M15 9l-6 6'],
} as const;

// The panel's size before it has been laid out once.
const FALLBACK_WIDTH = 140;
const FALLBACK_HEIGHT = 32;
const MARGIN = 8;

/** A rectangle as the layout reports it. */
export interface Rect {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

/**
 * Where a panel of size w × h goes for the character rectangle r inside the scroller s: centred on
 * the line, kept inside the scroller (its top edge wins when it is too short), at its right edge.
 */
export function placeHunkPanel(r: Rect, s: Rect, w: number, h: number): { top: number; left: number } {
  const width = w || FALLBACK_WIDTH;
  const height = h || FALLBACK_HEIGHT;
  let top = (r.top + r.bottom) / 2 - height / 2;
  top = Math.min(top, s.bottom - height - MARGIN);
  top = Math.max(top, s.top + MARGIN);
  const left = Math.max(s.right - width - MARGIN, s.left + MARGIN);
  return { top, left };
}

function icon(kind: keyof typeof ICON_PATHS): SVGSVGElement {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  for (const [name, value] of Object.entries({
    class: 'dreva-ai-icon',
    width: '18',
    height: '18',
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': '2',
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
    'aria-hidden': 'true',
  })) {
    svg.setAttribute(name, value);
  }
  for (const d of ICON_PATHS[kind]) {
    const path = document.createElementNS(ns, 'path');
    path.setAttribute('d', d);
    svg.append(path);
  }
  return svg;
}

function button(kind: keyof typeof HUNK_BUTTONS, onClick: () => void): HTMLButtonElement {
  const { text, className } = HUNK_BUTTONS[kind];
  const el = createEl('button', className, { type: 'button', title: text, 'aria-label': text });
  el.append(icon(kind), createTextEl('span', 'dreva-ai-diff-btn-label', text));
  el.addEventListener('click', (event) => {
    event.preventDefault();
    event.stopPropagation();
    onClick();
  });
  return el;
}

/** The view plugin that owns the hunk panels of the diff phase. */
export class HunkActionsPluginValue {
  readonly panels = new Map<string, HTMLElement>();
  private readonly reposition = () => this.positionAll();

  constructor(private readonly view: EditorView) {
    view.scrollDOM.addEventListener('scroll', this.reposition, { passive: true });
    view.dom.ownerDocument.defaultView?.addEventListener('resize', this.reposition, { passive: true });
    this.sync();
  }

  update(update: ViewUpdate): void {
    const aiChanged = aiEditStateOf(update.startState) !== aiEditStateOf(update.state);
    if (aiChanged || update.geometryChanged || update.viewportChanged) this.sync();
  }

  destroy(): void {
    this.view.scrollDOM.removeEventListener('scroll', this.reposition);
    this.view.dom.ownerDocument.defaultView?.removeEventListener('resize', this.reposition);
    for (const panel of this.panels.values()) panel.remove();
    this.panels.clear();
  }

  private pending(): Hunk[] {
    const state = aiEditStateOf(this.view.state);
    return state.phase === 'diff' ? state.hunks.filter((h) => h.status === 'pending') : [];
  }

  private sync(): void {
    const pending = this.pending();
    const ids = new Set(pending.map((h) => h.id));
    for (const [id, panel] of this.panels) {
      if (ids.has(id)) continue;
      panel.remove();
      this.panels.delete(id);
    }
    if (pending.length === 0) return;
    const body = this.view.dom.ownerDocument.body;
    for (const { id } of pending) {
      if (this.panels.has(id)) continue;
      const panel = createEl('div', 'dreva-ai-hunk-actions', { 'data-hunk-id': id });
      // On the body, outside the themed root: the panel takes the editor's theme to find its palette.
      copyThemeClasses(panel, this.view.dom, ['dreva']);
      panel.append(
        button('accept', () => this.decide(acceptHunk, id)),
        button('reject', () => this.decide(rejectHunk, id)),
      );
      body.append(panel);
      this.panels.set(id, panel);
    }
    // Layout may not be read inside an update: the editor's measure cycle runs at the next frame.
    this.view.requestMeasure({ read: () => this.positionAll() });
  }

  // A button pressed from the keyboard goes with its panel, and the focus would fall to the page's
  // body, where the next keys do nothing: they go on into the editor instead.
  private decide(run: (view: EditorView, id: string) => void, id: string): void {
    const panel = this.panels.get(id);
    const focused = panel?.contains(panel.ownerDocument.activeElement) ?? false;
    run(this.view, id);
    if (focused && !panel?.isConnected) this.view.focus();
  }

  private positionAll(): void {
    if (this.panels.size === 0) return;
    const s = this.view.scrollDOM.getBoundingClientRect();
    for (const hunk of this.pending()) {
      const panel = this.panels.get(hunk.id);
      if (!panel) continue;
      const r = hunk.from <= this.view.state.doc.length ? this.view.coordsAtPos(hunk.from, 1) : null;
      if (!r) {
        panel.hidden = true;
        panel.style.display = '';
        continue;
      }
      const { top, left } = placeHunkPanel(r, s, panel.offsetWidth, panel.offsetHeight);
      panel.style.position = 'fixed';
      panel.style.top = `${top}px`;
      panel.style.left = `${left}px`;
      // The stylesheet keeps a panel undisplayed until it has been placed.
      panel.style.display = 'flex';
      panel.hidden = false;
    }
  }
}

/** The hunk panel plugin. */
export const HunkActionsPlugin = ViewPlugin.fromClass(HunkActionsPluginValue);
