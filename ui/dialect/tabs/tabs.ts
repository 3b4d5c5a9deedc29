import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { trimBlankLines } from '../../markdown/common/text';
import { scanContainerBody } from '../fence/fence-scan';
import { nextTabGroupName } from '../page-names';

/** Opener of a tab group; nothing may follow the name. */
export const TABS_OPENER = /^ {0,3}:::(?!:)\s+tabs\s*$/;
/** A tab line, tested on the trimmed line: anywhere in the body, nested blocks included. */
export const TAB_LINE = /^@tab(:active)?(?:\s+(.*))?$/;

/** One tab of a group: its title, whether it is marked active, and its lines. */
export interface TabLines {
  title: string;
  active: boolean;
  lines: string[];
}

/** Cuts a tab group's body at its tab lines; lines before the first tab are dropped. */
export function splitTabs(lines: readonly string[]): TabLines[] {
  const tabs: TabLines[] = [];
  for (const line of lines) {
    const tab = TAB_LINE.exec(line.trim());
    if (tab) tabs.push({ title: (tab[2] ?? '').trim(), active: tab[1] !== undefined, lines: [] });
    else tabs.at(-1)?.lines.push(line);
  }
  return tabs;
}

/** A tab group: one panel shown at a time, switched by radio inputs the stylesheet reads. */
export class TabsParser extends BlockParser {
  constructor() {
    super('tabs');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return TABS_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    if (!TABS_OPENER.test(lines[index])) return null;
    const body = scanContainerBody(lines, index + 1);
    const tabs = splitTabs(trimBlankLines(body.innerLines));
    if (tabs.length === 0) return null;
    const active = Math.max(
      0,
      tabs.findIndex((tab) => tab.active),
    );
    const items = tabs.map((tab, i) =>
      createNode('tab_item', 0, undefined, ctx.parseBlocks(trimBlankLines(tab.lines)), {
        active: i === active,
        title: tab.title,
        titleNodes: tab.title === '' ? [] : ctx.parseInline(tab.title),
      }),
    );
    return { node: createNode('tabs', body.nextIndex - index, undefined, items), nextIndex: body.nextIndex };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const name = nextTabGroupName();
    const tabs = node.children ?? [];
    const labels = tabs.map((tab) => {
      const checked = tab.props?.active === true ? ' checked' : '';
      const title = ctx.renderInline(tab.props?.titleNodes as AstNode[] | undefined);
      return `<label class="dreva-tabs__label"><input type="radio" class="dreva-tabs__radio" name="${name}"${checked}>${title}</label>`;
    });
    const panels = tabs.map((tab) => `<div class="dreva-tabs__panel">${ctx.renderBlock(tab.children)}</div>`);
    return [
      `<div class="dreva-tabs"${this.sourceLineAttrs(node)}>`,
      `<div class="dreva-tabs__nav">${labels.join('')}</div>`,
      `<div class="dreva-tabs__panels">${panels.join('')}</div>`,
      '</div>',
    ].join('\n');
  }
}
