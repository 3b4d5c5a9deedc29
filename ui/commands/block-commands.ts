import type { EditorView } from '@codemirror/view';
import { selectedText } from './dialog-command';
import type { EditorCommand } from './editor-command';
import { insertBlock } from './primitives';

/** The type word of each alert variant. */
export const alertTypeNames: Readonly<Record<string, string>> = {
  note: 'NOTE',
  tip: 'TIP',
  important: 'IMPORTANT',
  warning: 'WARNING',
  caution: 'CAUTION',
};

/** Type and title of each ":::" container preset; alignment blocks have no title. */
export const containerPresets: Readonly<Record<string, { type: string; title?: string }>> = {
  tip: { type: 'tip', title: '提示' },
  warning: { type: 'warning', title: '警告' },
  note: { type: 'note', title: '说明' },
  info: { type: 'info', title: '信息' },
  important: { type: 'important', title: '重要' },
  caution: { type: 'caution', title: '谨慎' },
  danger: { type: 'danger', title: '危险' },
  center: { type: 'center' },
  left: { type: 'left' },
  right: { type: 'right' },
  justify: { type: 'justify' },
};

function lines(...parts: string[]): string {
  return parts.map((line) => line + '\n').join('');
}

/** A component written in one step: the selection becomes its content, else a placeholder stands there. */
abstract class BlockCommand implements EditorCommand {
  execute(view: EditorView): boolean {
    const sel = selectedText(view);
    const [text, from, to] = this.build(sel);
    insertBlock(view, text, sel ? undefined : from, sel ? undefined : to);
    return true;
  }

  /** The block's text and, for an empty selection, the placeholder's range in it. */
  protected abstract build(sel: string): [string, number?, number?];
}

/** A quoted alert of one type. */
export class AlertCommand extends BlockCommand {
  constructor(readonly variant: string) {
    super();
  }

  protected build(sel: string): [string, number?, number?] {
    const head = `> [!${alertTypeNames[this.variant]}]`;
    if (!sel) return [lines(head, '> 提示内容'), head.length + 3, head.length + 7];
    return [lines(head, ...sel.split('\n').map((line) => `> ${line}`))];
  }
}

/** A ":::" box or alignment block. */
export class ContainerCommand extends BlockCommand {
  constructor(readonly variant: string) {
    super();
  }

  protected build(sel: string): [string, number?, number?] {
    const { type, title } = containerPresets[this.variant]!;
    const head = title ? `::: ${type} ${title}` : `::: ${type}`;
    if (!sel) return [lines(head, '容器内容', ':::'), head.length + 1, head.length + 5];
    return [lines(head, sel, ':::')];
  }
}

/** The collapse sample of a variant around the content P. */
export function buildCollapseSample(variant: string, p: string): string {
  if (variant === 'expand')
    return lines('::: collapse expand', '@item 面板 A', p, '@item:closed 面板 B', '面板内容', ':::');
  const first = variant === 'expanded' ? '@item:open 手风琴 A' : '@item 手风琴 A';
  return lines('::: collapse accordion', first, p, '@item 手风琴 B', '面板内容', ':::');
}

/** A collapse sample: accordion closed, accordion open, or panels that open together. */
export class CollapseCommand extends BlockCommand {
  constructor(readonly variant: string) {
    super();
  }

  protected build(sel: string): [string] {
    return [buildCollapseSample(this.variant, sel || '面板内容')];
  }
}

/** A group of two tabs. */
export class TabsCommand extends BlockCommand {
  protected build(sel: string): [string] {
    return [
      lines(
        '::: tabs',
        '',
        '@tab:active 标签 1',
        '',
        sel || '标签 1 内容',
        '',
        '@tab 标签 2',
        '',
        '标签 2 内容',
        '',
        ':::',
      ),
    ];
  }
}

/** A list of two steps. */
export class StepsCommand extends BlockCommand {
  protected build(sel: string): [string] {
    const body = '   ' + (sel ? sel.replace(/\n/g, '\n   ') : '步骤 1 说明');
    return [lines('::: steps', '', '1. 步骤一', '', body, '', '2. 步骤二', '', '   步骤 2 说明', '', ':::')];
  }
}

/** The twenty-one component commands by id. */
export const blockCommands: readonly (readonly [string, EditorCommand])[] = [
  ...['Note', 'Tip', 'Important', 'Warning', 'Caution'].map(
    (name) => [`alert${name}`, new AlertCommand(name.toLowerCase())] as const,
  ),
  ...[
    'Tip',
    'Warning',
    'Note',
    'Info',
    'Important',
    'Caution',
    'Danger',
    'Center',
    'Left',
    'Right',
    'Justify',
  ].map((name) => [`container${name}`, new ContainerCommand(name.toLowerCase())] as const),
  ['collapseDefault', new CollapseCommand('default')],
  ['collapseExpanded', new CollapseCommand('expanded')],
  ['collapseExpand', new CollapseCommand('expand')],
  ['tabs', new TabsCommand()],
  ['steps', new StepsCommand()],
];
