import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { trimBlankLines } from '../../markdown/common/text';
import { scanContainerBody } from '../fence/fence-scan';

/** Opener of a step list; nothing may follow the name. */
export const STEPS_OPENER = /^ {0,3}:::(?!:)\s+steps\s*$/;
/** A step line: a number, a point and the title; anywhere in the body, nested blocks included. */
export const STEP_LINE = /^ {0,3}(\d+)\.\s+(.*)$/;

/** One step: its title and its lines. */
export interface StepLines {
  title: string;
  lines: string[];
}

/** Cuts a step list's body at its numbered lines; the numbers themselves are ignored. */
export function splitSteps(lines: readonly string[]): StepLines[] {
  const steps: StepLines[] = [];
  for (const line of lines) {
    const step = STEP_LINE.exec(line);
    if (step) steps.push({ title: step[2].trim(), lines: [] });
    else steps.at(-1)?.lines.push(line);
  }
  return steps;
}

/** A numbered list of steps, each with a title and blocks. */
export class StepsParser extends BlockParser {
  constructor() {
    super('steps');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return STEPS_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    if (!STEPS_OPENER.test(lines[index])) return null;
    const body = scanContainerBody(lines, index + 1);
    const steps = splitSteps(trimBlankLines(body.innerLines));
    if (steps.length === 0) return null;
    const items = steps.map((step) =>
      createNode('step_item', 0, undefined, ctx.parseBlocks(trimBlankLines(step.lines)), {
        title: step.title,
        titleNodes: step.title === '' ? [] : ctx.parseInline(step.title),
      }),
    );
    return { node: createNode('steps', body.nextIndex - index, undefined, items), nextIndex: body.nextIndex };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const items = (node.children ?? []).map((step) => {
      const titleNodes = (step.props?.titleNodes as AstNode[] | undefined) ?? [];
      const title = titleNodes.length > 0 ? `<p>${ctx.renderInline(titleNodes)}</p>` : '';
      return `<li>${title}${ctx.renderBlock(step.children)}</li>`;
    });
    return `<div class="dreva-steps"${this.sourceLineAttrs(node)}><ol>${items.join('')}</ol></div>`;
  }
}
