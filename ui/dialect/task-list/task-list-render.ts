import type { AstNode } from '../../markdown/ast';
import { escapeHtml, withoutFinalLineFeed } from '../../markdown/common/text';
import { isLooseList } from '../../markdown/block/list';
import type { RenderContext } from '../../markdown/parser';
import { taskStateByName } from './task-state';

const PARAGRAPH = 'paragraph';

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

const blockHtml = (child: AstNode, ctx: RenderContext): string =>
  withoutFinalLineFeed(ctx.renderBlock([child]));

/** One item of a task list, with its marker element where the item's form has room for one. */
export function renderTaskItem(item: AstNode, ctx: RenderContext, loose: boolean): string {
  const { marker, attrs } = taskParts(item);
  const children = item.children ?? [];
  const open = `<li${attrs}>`;
  if (children.length === 0) return `${open}${marker}</li>`;
  if (loose) {
    const parts = children
      .map((child, k) =>
        k === 0 && child.type === PARAGRAPH && marker !== ''
          ? `<p>${marker}${ctx.renderInline(child.children)}</p>`
          : blockHtml(child, ctx),
      )
      .filter((html) => html !== '');
    return `${open}\n${parts.join('\n')}\n</li>`;
  }
  if (children.length === 1) {
    const only = children[0];
    if (only.type === PARAGRAPH) return `${open}${marker}${ctx.renderInline(only.children)}</li>`;
    return `${open}\n${marker}${blockHtml(only, ctx)}\n</li>`;
  }
  const parts = children.map((child, k) =>
    child.type === PARAGRAPH
      ? (k === 0 ? marker : '') + ctx.renderInline(child.children)
      : blockHtml(child, ctx),
  );
  const lead = children[0].type === PARAGRAPH ? '' : '\n';
  const tail = children[children.length - 1].type === PARAGRAPH ? '' : '\n';
  return `${open}${lead}${parts.join('\n')}${tail}</li>`;
}

/** A task list: class "task-list" on the list, state classes and marker elements on its items. */
export function renderTaskList(node: AstNode, ctx: RenderContext, sourceAttrs: string): string {
  const props = node.props ?? {};
  const items = node.children ?? [];
  const loose = isLooseList(node);
  const tag = props.ordered === true ? 'ol' : 'ul';
  const start = props.ordered === true && props.start !== 1 ? ` start="${props.start}"` : '';
  let body = '';
  for (let i = 0; i < items.length; i++) {
    if (i > 0) body += '\n';
    body += renderTaskItem(items[i], ctx, loose);
  }
  return `<${tag} class="task-list"${start}${sourceAttrs}>\n${body}\n</${tag}>`;
}
