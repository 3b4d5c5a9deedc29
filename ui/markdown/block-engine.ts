import { BLANK_LINE, ROOT, createNode, type AstNode } from './ast';
import { hashCode } from './block-id';
import { MAX_BLOCK_NESTING } from './limits';
import type { BlockParseContext, BlockParser } from './parser';
import { ParserStore } from './parser-store';
import type { ParserRegistry } from './registry';
import { LOCAL_OPENING_BLOCK_PARSERS } from './tables';
import { isIndentedLine } from './columns';
import { setextUnderlineLevel } from './block/setext-heading';
import { isBlankLine } from './common/text';

/** The id of nodes made by trial parses, which never reach the tree. */
const TRIAL_ID = 'trial';
/** Type of the node the capped nested parse makes from its lines. */
const PARAGRAPH = 'paragraph';

/** One line list of the remembered trial parses: the nodes of the lines that lead here. */
interface TrialMemoNode {
  next?: Map<string, TrialMemoNode>;
  nodes?: AstNode[];
}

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
  // Trials inside trials (a quote's lazy test while a quote around it runs its own) would
  // multiply with every level; inside a trial, results are discarded, so they can be shared.
  private inTrial = false;
  private scratchStore: ParserStore | null = null;
  private readonly trialMemo = new Map<string, TrialMemoNode>();
  // Per nesting and container depth, the last trial when it gave one paragraph over all its
  // lines: the lazy test of a long quote or list item repeats it with one more line each time.
  private readonly lastTrials = new Map<string, { lines: readonly string[]; length: number }>();
  private readonly openersAreLocal: boolean;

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
    this.openersAreLocal = this.parsers.every((p) =>
      LOCAL_OPENING_BLOCK_PARSERS.has(p.constructor as new () => BlockParser),
    );
    const ctx: Omit<BlockParseContext, 'containerDepth' | 'nestingDepth' | 'store'> = {
      inContainer: () => this.containerDepth > 0,
      enterContainer: () => {
        this.containerDepth++;
      },
      exitContainer: () => {
        this.containerDepth--;
      },
      parseBlocks: (lines) => this.parseBlocks(lines),
      parseTrialBlocks: (lines) => this.parseTrialBlocks(lines),
      // A trial only looks at block structure, which inline content never changes.
      parseInline: (text) => (this.inTrial ? [] : this.inlineParse(text)),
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
    // A trial writes into a scratch store: its definitions must not win over the real parse's.
    Object.defineProperties(ctx, {
      store: { get: () => (this.inTrial ? this.trialStore() : this.store), enumerable: true },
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
      if (node.props?.globalEffect === true && !this.inTrial) this.globalEffects++;
      return { nextIndex, node };
    }
    return { nextIndex: index + 1 };
  }

  private trialStore(): ParserStore {
    if (!this.scratchStore) this.scratchStore = new ParserStore();
    return this.scratchStore;
  }

  /** A parse whose nodes are only inspected, never put in the tree. */
  parseTrialBlocks(lines: readonly string[]): AstNode[] {
    const depths = `${this.containerDepth}:${this.nestingDepth}`;
    const outermost = !this.inTrial;
    this.inTrial = true;
    try {
      const nodes =
        this.extendedParagraphTrial(lines, depths) ??
        // The outermost trial is not remembered: a long lazy quote would keep every prefix.
        (outermost ? this.parseBlocksUncached(lines) : this.rememberedParse(lines));
      const onlyParagraph =
        nodes.length === 1 && nodes[0].type === PARAGRAPH && nodes[0].length === lines.length;
      // Kept by reference: a container hands in one list of lines that only grows while
      // it tests its lazy lines, so the first lines stay those of this trial.
      if (onlyParagraph) this.lastTrials.set(depths, { lines, length: lines.length });
      else this.lastTrials.delete(depths);
      return nodes;
    } finally {
      if (outermost) this.inTrial = false;
    }
  }

  /**
   * The trial's nodes without parsing, when the last trial gave one paragraph over all its
   * lines and these lines only add lines after them; null when that cannot be shown here.
   * The paragraph then still opens at line 0 when no other parser can open there, and goes on
   * over an old line r below the last one: no opener reads past line r + 1, except the
   * setext look-ahead, which ends at the same line when no added line is blank or an
   * underline. The last old line (a table may now open there) and the added lines are tested
   * as the paragraph parser tests them.
   */
  private extendedParagraphTrial(lines: readonly string[], depths: string): AstNode[] | null {
    const last = this.lastTrials.get(depths);
    if (!last || !this.openersAreLocal || this.nestingDepth >= MAX_BLOCK_NESTING) return null;
    const old = last.lines;
    const n = last.length;
    if (n < 2 || lines.length <= n) return null;
    if (lines !== old) for (let i = 0; i < n; i++) if (lines[i] !== old[i]) return null;
    for (let r = n; r < lines.length; r++) {
      if (isBlankLine(lines[r]) || setextUnderlineLevel(lines[r]) > 0) return null;
    }
    // Parsers see the depth of the nested parse the trial would run.
    this.nestingDepth++;
    try {
      if (this.canStrongBreak(lines, 0, true) || this.canStrongBreak(lines, 0, false)) return null;
      for (let r = n - 1; r < lines.length; r++) {
        if (!isIndentedLine(lines[r]) && this.canStrongBreak(lines, r)) return null;
      }
    } finally {
      this.nestingDepth--;
    }
    return [createNode(PARAGRAPH, lines.length, undefined, [], { id: TRIAL_ID })];
  }

  /** Block nodes of the lines, each with an id; nested calls go through the context. */
  parseBlocks(lines: readonly string[]): AstNode[] {
    if (this.nestingDepth === 0) this.topLines = lines;
    return this.inTrial ? this.rememberedParse(lines) : this.parseBlocksUncached(lines);
  }

  private rememberedParse(lines: readonly string[]): AstNode[] {
    // A tree with one level per line, keyed by the line texts themselves: a text keeps its
    // hash, so a lookup costs a step per line rather than a copy of every character.
    const depths = `${this.containerDepth}:${this.nestingDepth}`;
    let node = this.trialMemo.get(depths);
    if (!node) {
      node = {};
      this.trialMemo.set(depths, node);
    }
    for (const line of lines) {
      if (!node.next) node.next = new Map();
      let child = node.next.get(line);
      if (!child) {
        child = {};
        node.next.set(line, child);
      }
      node = child;
    }
    if (!node.nodes) node.nodes = this.parseBlocksUncached(lines);
    return node.nodes;
  }

  private parseBlocksUncached(lines: readonly string[]): AstNode[] {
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
        // Nodes of a trial are only inspected: their lines need not be hashed.
        block.props.id = this.inTrial ? TRIAL_ID : hashCode(lines, i, nextIndex);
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
