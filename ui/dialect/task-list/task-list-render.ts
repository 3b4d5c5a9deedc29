import type { AstNode } from '../../markdown/ast';
import { escapeHtml } from '../../markdown/common/text';
import { renderList, type ListItemHook } from '../../markdown/block/list';
import type { RenderContext } from '../../markdown/parser';
import { taskStateByName } from './task-state';

/** The marker element and the item attributes of an item's task, both empty without one. */
function taskParts(item: AstNode): { marker: string; attrs: string } {
  const task = item.props?.task as { state?: unknown } | undefined;
  if (!task || typeof task.state !== 'string') return { marker: '', attrs: '' };
  const row = taskStateByName(task.state);
  const className = row?.className ?? task.state;
  const label = row?.label ?? task.state;
  return {
    marker: `<span class="marker" role="img" aria-label="${escapeHtml(label)}"></span> `,
    attrs: ` class="task-item ${escapeHtml(className)}" data-state="${escapeHtml(task.state)}"`,
  };
}

const taskItems: ListItemHook = { listClass: 'task-list', item: taskParts };

/** A task list: class "task-list" on the list, state classes and marker elements on its items. */
export function renderTaskList(node: AstNode, ctx: RenderContext, sourceAttrs: string): string {
  return renderList(node, ctx, sourceAttrs, taskItems);
}
