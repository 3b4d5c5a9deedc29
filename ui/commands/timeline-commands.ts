import type { EditorView } from '@codemirror/view';
import { DialogForm, type DialogField, type DialogValues } from '../workbench/dialog-form';
import type { DialogData, DialogProps } from '../workbench/dialog-renderer';
import { runDialog, trimmed } from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { insertBlock } from './primitives';

/** Today as YYYY-MM-DD in UTC: near midnight it is a day off the local date, as documented. */
export function utcDate(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

/** The dialog of a timeline container. */
export class TimelineContainerDialog extends DialogForm {
  override title(): string {
    return '插入时间线容器';
  }

  fields(): readonly DialogField[] {
    return [
      {
        name: 'placement',
        label: '布局',
        type: 'select',
        options: [
          { value: '', label: '默认 (靠左)' },
          { value: 'right', label: '靠右' },
          { value: 'between', label: '交错分布' },
        ],
        defaultValue: '',
      },
      {
        name: 'lineStyle',
        label: '连线',
        type: 'select',
        options: [
          { value: '', label: '默认 (实线)' },
          { value: 'dotted', label: '点线' },
          { value: 'dashed', label: '虚线' },
        ],
        defaultValue: '',
      },
    ];
  }

  toResult(values: DialogValues): DialogData {
    return { placement: String(values.placement ?? ''), lineStyle: String(values.lineStyle ?? '') };
  }
}

const nodeTypes = [
  ['info', '信息 (info)'],
  ['success', '成功 (success)'],
  ['warning', '警告 (warning)'],
  ['danger', '危险 (danger)'],
  ['tip', '提示 (tip)'],
  ['caution', '注意 (caution)'],
  ['important', '重要 (important)'],
].map(([value, label]) => ({ value: value!, label: label! }));

/** The dialog of one timeline item. */
export class TimelineNodeDialog extends DialogForm {
  override prepareProps(props: DialogProps): DialogProps {
    return props.time === undefined ? { ...props, time: utcDate() } : props;
  }

  override title(): string {
    return '插入时间线节点';
  }

  fields(): readonly DialogField[] {
    return [
      { name: 'title', label: '标题', required: true, defaultValue: '里程碑节点' },
      { name: 'time', label: '时间', required: true },
      { name: 'type', label: '类型', type: 'select', options: nodeTypes, defaultValue: 'info' },
      { name: 'content', label: '说明', type: 'textarea', rows: 2 },
    ];
  }

  toResult(values: DialogValues): DialogData | null {
    const title = trimmed(values.title);
    if (!title) return null;
    return {
      title,
      time: trimmed(values.time) || '2024-01-01',
      type: trimmed(values.type) || 'info',
      content: trimmed(values.content),
    };
  }
}

const containerDialog = new TimelineContainerDialog();
const nodeDialog = new TimelineNodeDialog();

/** The text of a timeline item; content lines are indented by two blanks. */
export function buildTimelineNode(answer: DialogData): string {
  const a = answer as Record<string, string>;
  const type = a.type && a.type !== 'info' ? `:${a.type}` : '';
  const body = a.content
    ? a.content
        .split('\n')
        .map((line) => `\n  ${line}`)
        .join('')
    : '';
  return `- [${a.time}${type}] ${a.title}${body}\n`;
}

/** A timeline container with one sample item dated today. */
export class TimelineContainerCommand implements EditorCommand {
  readonly dialogType = 'timelineContainer';
  readonly renderDialog = containerDialog.render.bind(containerDialog);

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    return runDialog<DialogData>(view, ctx, this.dialogType, undefined, (v, a) => {
      const attrs = [
        a.placement ? `placement="${String(a.placement)}"` : '',
        a.lineStyle ? `line="${String(a.lineStyle)}"` : '',
      ]
        .filter(Boolean)
        .join(' ');
      const head = attrs ? `::: timeline ${attrs}` : '::: timeline';
      const today = utcDate();
      insertBlock(v, `${head}\n\n- [${today}:info] 里程碑节点\n  在此处撰写说明内容\n\n:::\n`);
      return true;
    });
  }
}

/** One timeline item from its dialog. */
export class TimelineNodeCommand implements EditorCommand {
  readonly dialogType = 'timelineNode';
  readonly renderDialog = nodeDialog.render.bind(nodeDialog);

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    return runDialog<DialogData>(view, ctx, this.dialogType, undefined, (v, answer) => {
      insertBlock(v, buildTimelineNode(answer));
      return true;
    });
  }
}
