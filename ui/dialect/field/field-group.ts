import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { trimBlankLines } from '../../markdown/common/text';
import type { ParserStore } from '../../markdown/parser-store';
import { scanDoubleColonBlock } from '../fence/fence-scan';
import { FIELD_OPENER } from './field';

/** Opener of a field group (four colons); it takes no header. */
export const FIELD_GROUP_OPENER = /^ {0,3}::::(?!:)\s+field-group\s*$/;

// Per line list, the first line at or after each index that opens a named field.
const namedFieldLines = new WeakMap<readonly string[], Int32Array>();

function nextNamedField(lines: readonly string[], from: number): number {
  let next = namedFieldLines.get(lines);
  if (!next) {
    next = new Int32Array(lines.length + 1).fill(lines.length);
    for (let i = lines.length - 1; i >= 0; i--) next[i] = FIELD_OPENER.exec(lines[i])?.[1] ? i : next[i + 1];
    namedFieldLines.set(lines, next);
  }
  return next[Math.min(from, lines.length)];
}

// Bodies that held no field, per parse (its store) and by the depths they were parsed at.
const failedBodiesByStore = new WeakMap<ParserStore, Set<string>>();

function failedBodies(ctx: BlockParseContext): Set<string> {
  let failed = failedBodiesByStore.get(ctx.store);
  if (!failed) {
    failed = new Set();
    failedBodiesByStore.set(ctx.store, failed);
  }
  return failed;
}

/** A group of fields; anything else in its body is dropped. */
export class FieldGroupParser extends BlockParser {
  constructor() {
    super('field_group');
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return FIELD_GROUP_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    // A group whose body opens no named field has none; knowing it without parsing the body
    // keeps nested openers from parsing each body once per group around it.
    if (nextNamedField(lines, index + 1) >= lines.length) return null;
    const block = scanDoubleColonBlock(lines, index, FIELD_GROUP_OPENER);
    if (!block || nextNamedField(lines, index + 1) >= block.nextIndex) return null;
    const body = trimBlankLines(block.innerLines);
    const failed = failedBodies(ctx);
    const key = `${ctx.nestingDepth} ${ctx.containerDepth}\n${body.join('\n')}`;
    if (failed.has(key)) return null;
    const fields = ctx.parseBlocks(body).filter((node) => node.type === 'field');
    if (fields.length === 0) {
      failed.add(key);
      return null;
    }
    return {
      node: createNode('field_group', block.nextIndex - index, undefined, fields),
      nextIndex: block.nextIndex,
    };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const fields = (node.children ?? []).map((field) => ctx.renderBlock([field]));
    return `<div class="dreva-field-group"${this.sourceLineAttrs(node)}>${fields.join('')}</div>`;
  }
}
