import type { EditorView } from '@codemirror/view';
import { DialogForm, type DialogField, type DialogValues } from '../workbench/dialog-form';
import type { DialogData } from '../workbench/dialog-renderer';
import { optional, runDialog, selectedText, trimmed } from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { insertBlock } from './primitives';

/** The dialog of one API field. */
export class FieldDialog extends DialogForm {
  override title(): string {
    return '插入字段';
  }

  override hint(): string {
    return '生成 ::: field name + @type / @required 等指令';
  }

  fields(): readonly DialogField[] {
    return [
      {
        name: 'name',
        label: '字段名称',
        required: true,
        defaultValue: 'fieldName',
        placeholder: 'fieldName',
      },
      { name: 'fieldType', label: '字段类型', defaultValue: 'string', placeholder: 'string' },
      {
        name: 'status',
        label: '字段状态',
        type: 'select',
        options: [
          { value: 'required', label: '必填 @required' },
          { value: 'optional', label: '可选 @optional' },
          { value: 'deprecated', label: '弃用 @deprecated' },
        ],
        defaultValue: 'required',
      },
      { name: 'defaultValue', label: '默认值（可选）', placeholder: 'true' },
      { name: 'description', label: '说明', type: 'textarea', rows: 2, defaultValue: '字段说明' },
    ];
  }

  toResult(values: DialogValues): DialogData | null {
    const name = trimmed(values.name);
    if (!name) return null;
    return {
      name,
      fieldType: trimmed(values.fieldType) || 'string',
      status: trimmed(values.status) || 'required',
      ...optional('defaultValue', values.defaultValue),
      description: trimmed(values.description) || '字段说明',
    };
  }
}

const fieldDialog = new FieldDialog();

/** The block of one field for a dialog answer. */
export function buildFieldMarkdown(answer: DialogData): string {
  const a = answer as Record<string, string | undefined>;
  const lines = [`::: field ${a.name}`, `@type ${a.fieldType}`, `@${a.status}`];
  if (a.defaultValue) lines.push(`@default ${a.defaultValue}`);
  lines.push(String(a.description), ':::');
  return lines.join('\n') + '\n';
}

/** One API field from a dialog, or a sample field group at once. */
export class FieldCommand implements EditorCommand {
  readonly dialogType = 'field';
  readonly renderDialog = fieldDialog.render.bind(fieldDialog);

  constructor(readonly variant: 'basic' | 'group') {}

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    const p = selectedText(view) || '字段说明';
    if (this.variant === 'group') {
      const group = [
        ':::: field-group',
        '',
        '::: field field1',
        '@type string',
        '@required',
        p,
        ':::',
        '',
        '::: field field2',
        '@type string',
        '@optional',
        '字段 2 说明',
        ':::',
        '',
        '::::',
      ];
      insertBlock(view, group.join('\n') + '\n');
      return Promise.resolve(true);
    }
    return runDialog<DialogData>(view, ctx, this.dialogType, { description: p }, (v, answer) => {
      insertBlock(v, buildFieldMarkdown(answer));
      return true;
    });
  }
}
