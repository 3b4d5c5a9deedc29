import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { isBlankLine, trimBlankLines } from '../../markdown/common/text';
import { FENCE_CLOSER, FENCE_OPENER } from '../fence/fence-lines';
import { scanColonBlock } from '../fence/fence-scan';
import { nextAccordionName } from '../page-names';
import { parseCollapseHeader } from './collapse-header';

/** Opener of a collapsible group; the rest of the line is its header. */
export const COLLAPSE_OPENER = /^ {0,3}:::(?!:)\s+collapse(?:\s+(.*))?$/;
/** A panel directive, at column 0 and outside nested blocks. */
export const COLLAPSE_DIRECTIVE = /^@item(?::(open|closed))?(?:\s+(.*))?$/;
/** A panel line of the list form, at column 0; ":+" opens the panel, ":-" closes it. */
export const COLLAPSE_LIST_LINE = /^-\s+(?::([+-])\s+)?(.+)$/;

/** A panel's marker: open, closed, or none (the group's expand flag decides). */
export type PanelMarker = 'open' | 'closed' | undefined;

/** One panel of a group: its marker, its title lines and its body lines. */
export interface PanelLines {
  marker: PanelMarker;
  titleLines: string[];
  lines: string[];
}

/** Cuts a body at its directive lines; nothing when there is none. */
export function splitCollapseItems(lines: readonly string[]): PanelLines[] {
  const panels: PanelLines[] = [];
  let depth = 0;
  for (const line of lines) {
    const directive = depth === 0 ? COLLAPSE_DIRECTIVE.exec(line) : null;
    if (directive) {
      const title = (directive[2] ?? '').trim();
      panels.push({
        marker: directive[1] as PanelMarker,
        titleLines: title === '' ? [] : [title],
        lines: [],
      });
      continue;
    }
    if (FENCE_OPENER.test(line)) depth++;
    else if (FENCE_CLOSER.test(line) && depth > 0) depth--;
    panels.at(-1)?.lines.push(line);
  }
  return panels;
}

/** Cuts a body at its "- title" lines; a title runs on over the following lines up to a blank line. */
export function splitCollapseListItems(lines: readonly string[]): PanelLines[] {
  const panels: PanelLines[] = [];
  let inTitle = false;
  for (const line of lines) {
    const item = COLLAPSE_LIST_LINE.exec(line);
    if (item) {
      const marker = item[1] === '+' ? 'open' : item[1] === '-' ? 'closed' : undefined;
      panels.push({ marker, titleLines: [item[2].trim()], lines: [] });
      inTitle = true;
      continue;
    }
    const panel = panels.at(-1);
    if (!panel) continue;
    if (inTitle && !isBlankLine(line)) panel.titleLines.push(line.trim());
    else if (inTitle) inTitle = false;
    else panel.lines.push(line);
  }
  return panels;
}

/** A group of disclosure panels, optionally an accordion (one open at a time) or expanded. */
export class CollapseParser extends BlockParser {
  constructor() {
    super('collapse');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return COLLAPSE_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const block = scanColonBlock(lines, index, COLLAPSE_OPENER);
    if (!block) return null;
    const header = parseCollapseHeader(block.attrs);
    const body = trimBlankLines(block.innerLines);
    let panels = splitCollapseItems(body);
    if (panels.length === 0 && header.title !== '') {
      panels = [{ marker: undefined, titleLines: [header.title], lines: body }];
    } else if (panels.length === 0) {
      panels = splitCollapseListItems(body);
    }
    if (panels.length === 0) return null;
    const items = panels.map((panel) =>
      createNode('collapse_item', 0, undefined, ctx.parseBlocks(trimBlankLines(panel.lines)), {
        open: panel.marker === undefined ? header.expand : panel.marker === 'open',
        title: panel.titleLines.join('\n'),
        titleLineNodes: panel.titleLines.map((title) => ctx.parseInline(title)),
      }),
    );
    const node = createNode('collapse', block.nextIndex - index, undefined, items, {
      accordion: header.accordion,
      expand: header.expand,
    });
    return { node, nextIndex: block.nextIndex };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const accordion = node.props?.accordion === true;
    const name = accordion ? ` name="${nextAccordionName()}"` : '';
    const classes = ['dreva-collapse'];
    if (accordion) classes.push('dreva-collapse--accordion');
    if (node.props?.expand === true) classes.push('dreva-collapse--expand');
    const panels = (node.children ?? []).map((panel) => {
      const titleLines = (panel.props?.titleLineNodes as AstNode[][] | undefined) ?? [];
      return [
        `<details${panel.props?.open === true ? ' open' : ''}${name}>`,
        `<summary>${titleLines.map((nodes) => ctx.renderInline(nodes)).join('<br>')}</summary>`,
        `<div class="dreva-collapse-body">${ctx.renderBlock(panel.children)}</div>`,
        '</details>',
      ].join('\n');
    });
    return `<div class="${classes.join(' ')}"${this.sourceLineAttrs(node)}>\n${panels.join('\n')}\n</div>\n`;
  }
}
