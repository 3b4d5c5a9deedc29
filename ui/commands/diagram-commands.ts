import type { EditorView } from '@codemirror/view';
import { DialogForm, type DialogField, type DialogLink, type DialogValues } from '../workbench/dialog-form';
import type { DialogData, DialogProps } from '../workbench/dialog-renderer';
import { fenceFor } from './code-block';
import { optional, runDialog, trimmed } from './dialog-command';
import type { CommandContext, EditorCommand } from './editor-command';
import { insertBlock } from './primitives';

/** The diagram the Mermaid dialog starts with. */
export const mermaidSample = 'flowchart TD\n  A[开始] --> B{判断}\n  B -->|是| C[结束]';

/** The chart option the ECharts dialog starts with. */
export const echartsSample = [
  '{',
  '  "xAxis": { "type": "category", "data": ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"] },',
  '  "yAxis": { "type": "value" },',
  '  "series": [{ "data": [150, 230, 224, 218, 135, 147, 260], "type": "line" }]',
  '}',
].join('\n');

// A pasted block keeps its own fence: an opening marker of backquotes or tildes naming the language,
// and a closing fence line; written inside our fence they would close it early. Only the marker, the
// word and the blanks after it go: the rest of the opening line is the author's and stays.
function stripFence(text: string, lang: string): string {
  let s = text.trim();
  const open = new RegExp(`^(?:\`{3,}|~{3,})[ \\t]*${lang}(?![^ \\t\\n])[ \\t]*\\n?`).exec(s);
  if (open) s = s.slice(open[0].length);
  const close = /(?:^|\n)(?:`{3,}|~{3,})[ \t]*$/.exec(s);
  if (close) s = s.slice(0, close.index);
  return s.trim();
}

/** A Mermaid source without a fence of its own. */
export function stripMermaidFence(text: string): string {
  return stripFence(text, 'mermaid');
}

/** The fenced diagram of an answer. */
export function buildMermaidFence(answer: DialogData): string {
  const width = answer.maxWidth ? ` max-width=${String(answer.maxWidth)}` : '';
  const fence = fenceFor(String(answer.source));
  return `${fence}mermaid${width}\n${String(answer.source)}\n${fence}\n`;
}

/** The fenced chart of an answer. */
export function buildEchartsFence(answer: DialogData): string {
  const width = answer.maxWidth ? ` max-width=${String(answer.maxWidth)}` : '';
  const fence = fenceFor(String(answer.json));
  return `${fence}echarts${width}\n${String(answer.json)}\n${fence}\n`;
}

/** The chart dialog's message for a text, or null when it is strict JSON. */
export function validateJsonText(text: string): string | null {
  try {
    JSON.parse(text);
    return null;
  } catch {
    return '无效的 JSON 格式';
  }
}

/** The Mermaid dialog. */
export class MermaidDialog extends DialogForm {
  override prepareProps(props: DialogProps): DialogProps {
    return typeof props.source === 'string' ? props : { ...props, source: mermaidSample };
  }

  override title(): string {
    return '插入 Mermaid 图表';
  }

  override hint(): string {
    return 'max-width 写纯数字默认 px，或 640px / 80%';
  }

  override link(): DialogLink {
    return { text: 'Mermaid 官方实时编辑器', href: 'https://mermaid.live/edit' };
  }

  fields(): readonly DialogField[] {
    return [
      { name: 'source', label: 'Mermaid 源码', type: 'textarea', rows: 10, required: true },
      { name: 'maxWidth', label: '最大宽度（可选）', placeholder: '640 或 80%' },
    ];
  }

  toResult(values: DialogValues): DialogData | null {
    const source = stripMermaidFence(trimmed(values.source));
    return source ? { source, ...optional('maxWidth', values.maxWidth) } : null;
  }
}

/** The ECharts dialog. */
export class EchartsDialog extends DialogForm {
  override prepareProps(props: DialogProps): DialogProps {
    return typeof props.json === 'string' ? props : { ...props, json: echartsSample };
  }

  override title(): string {
    return '插入 ECharts 图表';
  }

  override link(): DialogLink {
    return { text: 'ECharts 官方示例', href: 'https://echarts.apache.org/examples/zh/index.html' };
  }

  fields(): readonly DialogField[] {
    return [
      { name: 'json', label: 'ECharts 数据 (JSON)', type: 'textarea', rows: 12, required: true },
      { name: 'maxWidth', label: '最大宽度（可选）', placeholder: '640 或 80%' },
    ];
  }

  override validate(values: DialogValues): string | null {
    const json = stripFence(trimmed(values.json), 'echarts');
    return json ? validateJsonText(json) : '数据不能为空';
  }

  toResult(values: DialogValues): DialogData | null {
    const json = stripFence(trimmed(values.json), 'echarts');
    if (!json || validateJsonText(json)) return null;
    return { json, ...optional('maxWidth', values.maxWidth) };
  }
}

const mermaidDialog = new MermaidDialog();
const echartsDialog = new EchartsDialog();

/** Inserts a Mermaid diagram from its dialog. */
export class MermaidCommand implements EditorCommand {
  readonly dialogType = 'mermaid';
  readonly renderDialog = mermaidDialog.render.bind(mermaidDialog);

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    return runDialog<DialogData>(view, ctx, this.dialogType, {}, (v, answer) => {
      insertBlock(v, buildMermaidFence(answer));
      return true;
    });
  }
}

/** Inserts an ECharts chart from its dialog. */
export class EchartsCommand implements EditorCommand {
  readonly dialogType = 'echarts';
  readonly renderDialog = echartsDialog.render.bind(echartsDialog);

  execute(view: EditorView, _payload: unknown, ctx: CommandContext): Promise<boolean> {
    return runDialog<DialogData>(view, ctx, this.dialogType, {}, (v, answer) => {
      insertBlock(v, buildEchartsFence(answer));
      return true;
    });
  }
}
