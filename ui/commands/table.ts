import type { EditorView } from '@codemirror/view';
import { createEl, createTextEl } from '../core/create-el';
import type { DialogData, DialogHandlers } from '../workbench/dialog-renderer';
import { runDialog } from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { insertBlock } from './primitives';

const GRID_SIZE = 10;

function clampSize(value: unknown): number {
  const n = Math.trunc(Number(value));
  return Number.isFinite(n) ? Math.min(GRID_SIZE, Math.max(1, n)) : 1;
}

/** The text of an empty table; the picked row count includes the header and delimiter rows. */
export function buildTableMarkdown(rows: number, cols: number): string {
  const n = Math.max(2, rows);
  const c = Math.max(1, cols);
  const empty = '|' + '   |'.repeat(c);
  const delimiter = '| ' + Array.from({ length: c }, () => '---').join(' | ') + ' |';
  const lines = [empty, delimiter, ...Array.from({ length: n - 2 }, () => empty)];
  return '\n' + lines.join('\n') + '\n\n';
}

/** The hand-built size picker: press, drag and release (or click) on a 10 × 10 grid. */
export function renderTablePicker(
  container: HTMLElement,
  _props: unknown,
  handlers: DialogHandlers,
): () => void {
  const form = createEl('form', 'dreva-dialog-form dreva-dialog-form--table');
  const head = createEl('div', 'dreva-dialog-table-head');
  const size = createTextEl('span', 'dreva-dialog-table-size', '1 × 1');
  size.setAttribute('aria-live', 'polite');
  head.append(createTextEl('span', 'dreva-dialog-table-title', '插入表格'), size);
  const scroll = createEl('div', 'dreva-dialog-form-scroll-area');
  const grid = createEl('div', 'dreva-dialog-grid dreva-dialog-grid--10', {
    role: 'grid',
    'aria-label': '表格尺寸',
  });
  grid.style.gridTemplateColumns = `repeat(${GRID_SIZE}, 1fr)`;
  const cells: HTMLButtonElement[] = [];
  for (let r = 1; r <= GRID_SIZE; r++) {
    for (let c = 1; c <= GRID_SIZE; c++) {
      const cell = createEl('button', 'dreva-dialog-grid-cell', {
        'data-rows': String(r),
        'data-cols': String(c),
        role: 'gridcell',
        title: `${r}×${c}`,
      });
      cell.type = 'button';
      cells.push(cell);
    }
  }
  grid.append(...cells);
  scroll.append(createTextEl('p', 'dreva-dialog-table-hint', '在网格上拖动或点击选择行列，松手后插入'), grid);
  const actions = createEl('div', 'dreva-dialog-actions');
  const cancel = createTextEl('button', undefined, '取消');
  cancel.type = 'button';
  cancel.dataset.action = 'cancel';
  actions.append(cancel);
  form.append(head, scroll, actions);

  let rows = 1;
  let cols = 1;
  let dragging = false;
  let submitted = false;
  const refresh = () => {
    size.textContent = `${rows} × ${cols}`;
    for (const cell of cells) {
      cell.classList.toggle(
        'is-active',
        Number(cell.dataset.rows) <= rows && Number(cell.dataset.cols) <= cols,
      );
    }
  };
  const cellOf = (event: Event) =>
    (event.target as Element | null)?.closest?.<HTMLElement>('.dreva-dialog-grid-cell');
  const pick = (cell: HTMLElement) => {
    rows = Number(cell.dataset.rows);
    cols = Number(cell.dataset.cols);
    refresh();
  };
  const submit = () => {
    if (submitted) return;
    submitted = true;
    handlers.onSubmit({ rows, cols });
  };
  grid.addEventListener('mousedown', (event) => {
    const cell = cellOf(event);
    // Only the primary button starts a drag.
    if (!cell || event.button !== 0) return;
    dragging = true;
    pick(cell);
  });
  grid.addEventListener('mouseover', (event) => {
    if (!dragging) return;
    // A release outside the window never reached us: the drag is over, and hovering picks nothing.
    if ((event.buttons & 1) === 0) {
      dragging = false;
      return;
    }
    const cell = cellOf(event);
    if (cell) pick(cell);
  });
  // Tab moves through the cells: the focused one shows the size its Enter inserts.
  grid.addEventListener('focusin', (event) => {
    const cell = cellOf(event);
    if (cell) pick(cell);
  });
  grid.addEventListener('click', (event) => {
    const cell = cellOf(event);
    if (!cell) return;
    event.preventDefault();
    pick(cell);
    submit();
  });
  const onRelease = () => {
    if (!dragging) return;
    dragging = false;
    submit();
  };
  window.addEventListener('mouseup', onRelease);
  cancel.addEventListener('click', () => handlers.onCancel());
  form.addEventListener('submit', (event) => event.preventDefault());
  container.append(form);
  refresh();
  return () => {
    window.removeEventListener('mouseup', onRelease);
    form.remove();
  };
}

/** Inserts an empty table of a size picked on a grid. */
export class TableCommand implements EditorCommand {
  readonly dialogType = 'table';
  readonly renderDialog = renderTablePicker;

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    return runDialog<DialogData>(view, ctx, this.dialogType, undefined, (v, answer) => {
      // The cursor lands in the first header cell, after its bar and one blank.
      insertBlock(v, buildTableMarkdown(clampSize(answer.rows), clampSize(answer.cols)), 3, 3);
      return true;
    });
  }
}
