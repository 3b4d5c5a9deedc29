import type { EditorView } from '@codemirror/view';
import type { AstNode } from '../markdown/ast';
import type { FootnoteItem } from '../dialect/footnotes/footnote-finalizer';
import { FOOTNOTE_ITEMS_KEY } from '../dialect/footnotes/footnote-keys';
import { DialogForm, type DialogField, type DialogValues } from '../workbench/dialog-form';
import type { DialogData, DialogProps } from '../workbench/dialog-renderer';
import {
  attachSuggestions,
  bindCustomIdToggle,
  chosenId,
  NEW_ID_OPTION,
  runDialog,
  shortened,
  trimmed,
} from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { replaceMainSelection } from './primitives';

/** Where a footnote command writes: the reference, the definition, or both. */
export type FootnoteMode = 'ref' | 'def' | 'both';

/** A footnote as the dialogs offer it. */
export interface FootnoteEntry {
  id: string;
  text: string;
}

function plainText(nodes: readonly AstNode[] | undefined): string {
  let text = '';
  for (const node of nodes ?? []) {
    if (typeof node.value === 'string') text += node.value;
    text += plainText(node.children);
  }
  return text;
}

/** The referenced footnotes of the last parse, in the order of their first reference. */
export function listFootnotes(ctx: CommandContext): FootnoteEntry[] {
  const items = ctx.getStore?.()?.get(FOOTNOTE_ITEMS_KEY);
  if (!Array.isArray(items)) return [];
  return (items as FootnoteItem[]).map((item) => ({ id: item.id, text: plainText(item.children) }));
}

function shortNote(text: string): string {
  return shortened(text, 30, '...', '无内容');
}

function footnotesOf(props: DialogProps): FootnoteEntry[] {
  return Array.isArray(props.footnotes) ? (props.footnotes as FootnoteEntry[]) : [];
}

/** Writes a footnote reference at the selection and/or its definition at the end of the document. */
export function appendFootnote(view: EditorView, id: string, content: string, mode: FootnoteMode): true {
  if (mode !== 'def') replaceMainSelection(view, `[^${id}]`);
  if (mode !== 'ref') {
    const doc = view.state.doc.toString();
    const separator = doc === '' || doc.endsWith('\n\n') ? '' : doc.endsWith('\n') ? '\n' : '\n\n';
    view.dispatch({
      changes: { from: doc.length, insert: `${separator}[^${id}]: ${content}\n` },
      scrollIntoView: mode === 'def',
    });
  }
  return true;
}

/** The dialog of a footnote reference. */
export class FootnoteRefDialog extends DialogForm {
  override title(): string {
    return '插入脚注引用';
  }

  override className(): string {
    return 'dreva-dialog-form--footnote-ref';
  }

  fields(props: DialogProps): readonly DialogField[] {
    const notes = footnotesOf(props);
    if (notes.length === 0) {
      return [
        {
          name: 'customId',
          label: '引用标识',
          required: true,
          placeholder: '请输入引用标识',
          defaultValue: '1',
        },
      ];
    }
    return [
      {
        name: 'selectedId',
        label: '选择已有脚注',
        type: 'select',
        required: true,
        options: [
          ...notes.map((note) => ({ value: note.id, label: `${note.id} — ${shortNote(note.text)}` })),
          { value: NEW_ID_OPTION, label: '新建自定义标识…' },
        ],
      },
      { name: 'customId', label: '引用标识', hidden: true, placeholder: '输入新的引用标识' },
    ];
  }

  override onMount(form: HTMLFormElement, props: DialogProps): (() => void) | void {
    if (footnotesOf(props).length > 0) return bindCustomIdToggle(form, 'selectedId', 'customId');
  }

  toResult(values: DialogValues): DialogData | null {
    const id = chosenId(values.selectedId, values.customId);
    return id ? { id, mode: 'ref' } : null;
  }
}

/** The dialog of a footnote definition, alone or with its reference. */
export class FootnoteDefDialog extends DialogForm {
  constructor(
    readonly heading: string,
    readonly mode: FootnoteMode,
  ) {
    super();
  }

  override title(): string {
    return this.heading;
  }

  fields(): readonly DialogField[] {
    return [
      { name: 'id', label: '标识', required: true, placeholder: '1 或 note', defaultValue: '1' },
      {
        name: 'content',
        label: '定义内容',
        type: 'textarea',
        rows: 3,
        required: true,
        placeholder: '脚注正文',
      },
    ];
  }

  override onMount(form: HTMLFormElement, props: DialogProps): void {
    const options = footnotesOf(props).map((note) => ({ value: note.id, text: shortNote(note.text) }));
    attachSuggestions(form, 'id', 'dreva-footnote-ids', options);
  }

  toResult(values: DialogValues): DialogData | null {
    const id = trimmed(values.id);
    const content = trimmed(values.content);
    return id && content ? { id, content, mode: this.mode } : null;
  }
}

/** Inserts a footnote reference, definition or both, offering the document's footnotes. */
export class FootnoteCommand implements EditorCommand {
  readonly renderDialog;

  constructor(
    readonly dialogType: string,
    dialog: DialogForm,
  ) {
    this.renderDialog = dialog.render.bind(dialog);
  }

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    return runDialog<DialogData>(view, ctx, this.dialogType, { footnotes: listFootnotes(ctx) }, (v, a) => {
      const mode = a.mode === 'def' || a.mode === 'both' ? a.mode : 'ref';
      return appendFootnote(v, trimmed(a.id), trimmed(a.content), mode);
    });
  }
}

/** The three footnote commands by id. */
export const footnoteCommands: readonly (readonly [string, EditorCommand])[] = [
  ['footnoteRef', new FootnoteCommand('footnoteRef', new FootnoteRefDialog())],
  ['footnoteDef', new FootnoteCommand('footnoteDef', new FootnoteDefDialog('插入脚注定义', 'def'))],
  [
    'footnoteBoth',
    new FootnoteCommand('footnoteBoth', new FootnoteDefDialog('插入脚注 (引用+定义)', 'both')),
  ],
];
