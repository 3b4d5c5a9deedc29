import { type EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { type PasteChoice, pasteChoiceField, setPasteChoice } from './paste-choice';

/** Label of the button that puts back the clipboard's plain text. */
export const KEEP_PLAIN_LABEL = '保留原文';
/** Label of the button that puts back the converted Markdown. */
export const MARKDOWN_LABEL = 'Markdown';

type Target = PasteChoice['active'];

const SWITCH_STYLE: Partial<CSSStyleDeclaration> = {
  position: 'absolute',
  bottom: '16px',
  right: '16px',
  display: 'none',
  gap: '6px',
  padding: '6px',
  backgroundColor: 'var(--dreva-c-bg-elevated)',
  border: '1px solid var(--dreva-c-border-soft)',
  borderRadius: '6px',
  boxShadow: '0 4px 16px color-mix(in srgb, var(--dreva-c-text-3) 20%, transparent)',
  zIndex: '100',
  fontFamily: 'var(--dreva-font-family)',
  fontSize: '12px',
};

const BUTTON_STYLE: Partial<CSSStyleDeclaration> = {
  cursor: 'pointer',
  padding: '4px 10px',
  border: '1px solid transparent',
  borderRadius: '4px',
  outline: 'none',
  transition: 'all 0.2s ease',
  fontFamily: 'var(--dreva-font-family)',
};

/** Floating switch between the pasted Markdown and the clipboard's plain text. */
export class PasteSwitcher {
  readonly view: EditorView;
  readonly dom: HTMLDivElement;
  readonly btnPlain: HTMLButtonElement;
  readonly btnMd: HTMLButtonElement;

  constructor(view: EditorView) {
    this.view = view;
    this.dom = document.createElement('div');
    this.dom.className = 'dreva-paste-switcher';
    Object.assign(this.dom.style, SWITCH_STYLE);
    this.btnPlain = this.button(KEEP_PLAIN_LABEL, 'plain');
    this.btnMd = this.button(MARKDOWN_LABEL, 'markdown');
    view.dom.appendChild(this.dom);
    this.syncUI(view.state.field(pasteChoiceField));
  }

  private button(label: string, target: Target): HTMLButtonElement {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    Object.assign(button.style, BUTTON_STYLE);
    button.addEventListener('click', (event) => this.handleSwitch(event, target));
    this.dom.appendChild(button);
    return button;
  }

  /** Swaps the pasted range for the target's text, as one undoable edit that keeps the choice. */
  handleSwitch(event: Event, target: Target): void {
    event.preventDefault();
    event.stopPropagation();
    const choice = this.view.state.field(pasteChoiceField);
    if (!choice || choice.active === target) return;
    const insert = target === 'plain' ? choice.plainText : choice.markdownText;
    this.view.dispatch({
      changes: { from: choice.from, to: choice.to, insert },
      selection: { anchor: choice.from + insert.length },
      effects: setPasteChoice.of({ ...choice, to: choice.from + insert.length, active: target }),
    });
    this.view.focus();
  }

  /** Follows the paste choice of the state. */
  update(update: ViewUpdate): void {
    const next = update.state.field(pasteChoiceField);
    if (next !== update.startState.field(pasteChoiceField)) this.syncUI(next);
  }

  /** Shows or hides the switch and marks the active button. */
  syncUI(choice: PasteChoice | null): void {
    if (!choice) {
      this.dom.style.display = 'none';
      return;
    }
    this.dom.style.display = 'flex';
    for (const [button, target] of [
      [this.btnPlain, 'plain'],
      [this.btnMd, 'markdown'],
    ] as const) {
      const active = choice.active === target;
      button.style.backgroundColor = active ? 'var(--dreva-c-brand-1)' : 'transparent';
      button.style.color = active ? 'var(--dreva-c-bg)' : 'var(--dreva-c-text-2)';
      button.style.borderColor = active ? 'var(--dreva-c-brand-1)' : 'var(--dreva-c-border-soft)';
    }
  }

  /** Removes the switch element. */
  destroy(): void {
    this.dom.remove();
  }
}

/** The view plugin that runs the paste switch. */
export const pasteSwitcher = ViewPlugin.fromClass(PasteSwitcher);
