import { BLANK_LINE, ROOT, createNode, type AstNode } from './ast';
import { hashCode } from './block-id';
import { MAX_BLOCK_NESTING } from './limits';
import type { BlockParseContext, BlockParser } from './parser';
import type { ParserStore } from './parser-store';
import type { ParserRegistry } from './registry';
import { isBlankLine } from './common/text';

/** Type of the node the capped nested parse makes from its lines. */
const PARAGRAPH = 'paragraph';

/** Where the top-level line list stands in the document. */
export interface SlicePosition {
  /** The list's first line is the document's first line. */
  startsDocument: boolean;
  /** The document line just before the list, when it does not start the document. */
  previousLine?: string;
}

/** Splits a list of lines into block nodes by asking the registry's block parsers in order. */
export class BlockParseEngine {
  readonly ctx: BlockParseContext;
  private readonly parsers: BlockParser[];
  private readonly strongBreakers: BlockParser[];
  private readonly weakBreakers: BlockParser[];
  private containerDepth = 0;
  private nestingDepth = 0;
  private topLines: readonly string[] | null = null;
  // Counts nodes with a global effect as parsers return them, kept or not (a list drops the
  // definitions it takes out of its items): a block whose parse saw one has a global effect.
  private globalEffects = 0;

  /** One engine serves one parse. */
  constructor(
    readonly registry: ParserRegistry,
    readonly store: ParserStore,
    private readonly inlineParse: (text: string) => AstNode[],
    private readonly position: SlicePosition = { startsDocument: true },
  ) {
    this.parsers = registry.getBlockParsers();
    this.strongBreakers = this.parsers.filter((p) => p.type !== PARAGRAPH && p.strongBreak);
    this.weakBreakers = this.parsers.filter((p) => p.type !== PARAGRAPH && !p.strongBreak);
    const ctx: Omit<BlockParseContext, 'containerDepth' | 'nestingDepth'> = {
      store,
      inContainer: () => this.containerDepth > 0,
      enterContainer: () => {
        this.containerDepth++;
      },
      exitContainer: () => {
        this.containerDepth--;
      },
      parseBlocks: (lines) => this.parseBlocks(lines),
      parseInline: (text) => this.inlineParse(text),
      canStrongBreak: (lines, index, strongBreak = true) => this.canStrongBreak(lines, index, strongBreak),
      parseBlockAt: (lines, index, strongBreak) => this.parseBlockAt(lines, index, strongBreak),
      isDocumentStart: (lines, index) =>
        index === 0 && lines === this.topLines && this.position.startsDocument,
      previousLine: (lines, index) => {
        if (index > 0) return lines[index - 1];
        if (index === 0 && lines === this.topLines && !this.position.startsDocument) {
          return this.position.previousLine;
        }
        return undefined;
      },
    };
    // The depths change during the parse: parsers read them live.
    Object.defineProperties(ctx, {
      containerDepth: { get: () => this.containerDepth, enumerable: true },
      nestingDepth: { get: () => this.nestingDepth, enumerable: true },
    });
    this.ctx = ctx as BlockParseContext;
  }

  /** Some parser of this strongBreak, paragraph excepted, can open at index; nothing is parsed. */
  canStrongBreak(lines: readonly string[], index: number, strongBreak = true): boolean {
    const list = strongBreak ? this.strongBreakers : this.weakBreakers;
    for (const parser of list) if (parser.canOpenAt(lines, index, this.ctx)) return true;
    return false;
  }

  /** The first parser result at index; {index + 1} without a node when none takes the line. */
  parseBlockAt(
    lines: readonly string[],
    index: number,
    strongBreak?: boolean,
  ): { nextIndex: number; node?: AstNode } {
    for (const parser of this.parsers) {
      if (strongBreak !== undefined && parser.strongBreak !== strongBreak) continue;
      if (!parser.canOpenAt(lines, index, this.ctx)) continue;
      const result = parser.parse(lines, index, this.ctx);
      if (!result) continue;
      // A parser that stays on its line would hang the pass: treat it as taking one line.
      const nextIndex = result.nextIndex > index ? result.nextIndex : index + 1;
      const consumed = nextIndex - index;
      let node = result.node;
      if (!node) node = createNode(parser.type, consumed, undefined, undefined, { invisible: true });
      else if (!(node.length > 0)) node.length = consumed;
      if (node.props?.globalEffect === true) this.globalEffects++;
      return { nextIndex, node };
    }
    return { nextIndex: index + 1 };
  }

  /** Block nodes of the lines, each with an id; nested calls go through the context. */
  parseBlocks(lines: readonly string[]): AstNode[] {
    if (this.nestingDepth === 0) this.topLines = lines;
    if (this.nestingDepth >= MAX_BLOCK_NESTING) return this.flatten(lines);
    this.nestingDepth++;
    try {
      const nodes: AstNode[] = [];
      let i = 0;
      while (i < lines.length) {
        const effectsBefore = this.globalEffects;
        const { nextIndex, node } = this.parseBlockAt(lines, i);
        const block =
          node ?? createNode(BLANK_LINE, nextIndex - i, undefined, undefined, { invisible: true });
        if (!(block.length > 0)) block.length = nextIndex - i;
        if (!block.props) block.props = {};
        block.props.id = hashCode(lines, i, nextIndex);
        if (this.globalEffects !== effectsBefore) block.props.globalEffect = true;
        nodes.push(block);
        i = nextIndex;
      }
      return nodes;
    } finally {
      this.nestingDepth--;
    }
  }

  /** The root of the lines after the store's finalizers ran. */
  parse(lines: readonly string[]): AstNode {
    const children = this.parseBlocks(lines);
    const root = createNode(ROOT, lines.length, undefined, children, { store: undefined });
    return this.store.finalize(root, this.ctx);
  }

  // Past the nesting cap the lines become plain paragraphs (runs of non-blank lines) and blank
  // lines, so the markers that would open yet another level show as text.
  private flatten(lines: readonly string[]): AstNode[] {
    const nodes: AstNode[] = [];
    let i = 0;
    while (i < lines.length) {
      let end = i + 1;
      let node: AstNode;
      if (isBlankLine(lines[i])) {
        node = createNode(BLANK_LINE, 1, undefined, undefined, { invisible: true });
      } else {
        while (end < lines.length && !isBlankLine(lines[end])) end++;
        const text = lines
          .slice(i, end)
          .map((line) => line.trim())
          .join('\n');
        node = createNode(PARAGRAPH, end - i, undefined, this.inlineParse(text), {});
      }
      node.props!.id = hashCode(lines, i, end);
      nodes.push(node);
      i = end;
    }
    return nodes;
  }
}
