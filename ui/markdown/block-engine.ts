import { BLANK_LINE, ROOT, createNode, type AstNode } from './ast';
import { BlockIds } from './block-id';
import { MAX_BLOCK_NESTING } from './limits';
import type { BlockParseContext, BlockParser, ParseResult } from './parser';
import { ParserStore } from './parser-store';
import type { ParserRegistry } from './registry';
import { isIndentedLine } from './columns';
import { setextUnderlineLevel } from './block/setext-heading';
import { ParagraphParser } from './block/paragraph';
import { isBlankLine } from './common/text';
import { headingNodeTypes } from './slugs';

/** The id of nodes made by trial parses, which never reach the tree. */
const TRIAL_ID = 'trial';
/** Type of the node the capped nested parse makes from its lines. */
const PARAGRAPH = 'paragraph';
/**
 * The characters of a top-level paragraph's text that one step of a parse in steps takes: a
 * paragraph much longer (thousands of lines) has its inline content parsed over several steps.
 */
const INLINE_STEP_CHARS = 16 * 1024;

/** The inline parse of one text in steps into a list (`InlineParseEngine.parseSteps`). */
export type InlineSteps = (text: string, step: number, into: AstNode[]) => Generator<void, AstNode[], void>;

const SPACE = 0x20;
const TAB = 0x09;
const FIRST_PRINTABLE = 0x21;
const LAST_PRINTABLE = 0x7e;
// Depths as one number, containerDepth * DEPTH_SPAN + nestingDepth: nesting stays below the span.
const DEPTH_SPAN = 64;

/**
 * The parsers of one group by the first character of a line after spaces and tabs, priority
 * order kept. A parser that declares no characters is in every list; a blank line gets only
 * those that may open at one, and a line that starts with anything but printable ASCII gets every parser.
 */
class BlockDispatch {
  private readonly byCode: (readonly BlockParser[])[] = [];
  private readonly anywhere: readonly BlockParser[];
  private readonly blank: readonly BlockParser[];

  constructor(private readonly all: readonly BlockParser[]) {
    const declared = all.map((p) => p.openingChars());
    this.anywhere = all.filter((_, k) => declared[k] === undefined);
    this.blank = this.anywhere.filter((p) => p.opensAtBlankLine());
    const codes = new Set<number>();
    for (const chars of declared) for (const ch of chars ?? '') codes.add(ch.charCodeAt(0));
    for (let code = 0; code < 128; code++) {
      if (code < FIRST_PRINTABLE || code > LAST_PRINTABLE) this.byCode.push(all);
      else if (!codes.has(code)) this.byCode.push(this.anywhere);
      else {
        const ch = String.fromCharCode(code);
        this.byCode.push(all.filter((_, k) => declared[k] === undefined || declared[k]!.includes(ch)));
      }
    }
  }

  at(lines: readonly string[], index: number): readonly BlockParser[] {
    // A parser may ask past the end; every parser answers that as it did before dispatch.
    if (index < 0 || index >= lines.length) return this.all;
    const line = lines[index];
    let i = 0;
    let code = line.charCodeAt(0);
    while (code === SPACE || code === TAB) code = line.charCodeAt(++i);
    if (i >= line.length) return this.blank;
    return code < 128 ? this.byCode[code] : this.all;
  }
}

/** One line list of the remembered trial parses: the nodes of the lines that lead here. */
interface TrialMemoNode {
  next?: Map<string, TrialMemoNode>;
  nodes?: AstNode[];
}

/**
 * A trial that gave blank lines up to start and then one paragraph over the rest of the first
 * length lines of lines, at these depths.
 */
interface TrialRecord {
  lines: readonly string[];
  length: number;
  start: number;
  depths: number;
  /**
   * No strong opener opens at the lines up to start: an extension of these same lines found it,
   * and added lines never change it (the extension's argument below).
   */
  headChecked: boolean;
}

/** The memo node reached by the first length lines of a line list, at these depths. */
interface MemoCursor {
  node: TrialMemoNode;
  length: number;
  depths: number;
}

/** Where the top-level line list stands in the document. */
export interface SlicePosition {
  /** The list's first line is the document's first line. */
  startsDocument: boolean;
  /** The document line just before the list, when it does not start the document. */
  previousLine?: string;
}

// What the dispatch tables read of each parser.
const BLOCK_TABLE_FIELDS: readonly ((p: BlockParser) => unknown)[] = [
  (p) => p,
  (p) => p.type,
  (p) => p.strongBreak,
  (p) => p.openingChars(),
  (p) => p.opensAtBlankLine(),
];

/** Splits a list of lines into block nodes by asking the registry's block parsers in order. */
export class BlockParseEngine {
  readonly ctx: BlockParseContext;
  private readonly parsers: BlockParser[];
  // Asked at nearly every line: each group is looked up by the line's first character.
  private readonly openers: BlockDispatch;
  private readonly strongOpeners: BlockDispatch;
  private readonly weakOpeners: BlockDispatch;
  private readonly strongBreakers: BlockDispatch;
  private readonly weakBreakers: BlockDispatch;
  private containerDepth = 0;
  private nestingDepth = 0;
  private topLines: readonly string[] | null = null;
  // The document text and its lines, when the parse was handed them (joinLines slices it).
  private source: string | undefined;
  private sourceLines: readonly string[] | null = null;
  private lineStarts: Int32Array | null = null;
  private readonly ids = new BlockIds();
  // Counts nodes with a global effect as parsers return them, kept or not (a list drops the
  // definitions it takes out of its items): a block whose parse saw one has a global effect.
  private globalEffects = 0;
  // Whether a parser returned a heading, in a trial or not (a trial's nodes may be kept): a
  // parse without one needs no pass for slugs over its tree and store.
  private headingsMade = false;
  // Trials inside trials (a quote's lazy test while a quote around it runs its own) would
  // multiply with every level; inside a trial, results are discarded, so they can be shared.
  private inTrial = false;
  private scratchStore: ParserStore | null = null;
  private readonly trialMemo = new Map<number, TrialMemoNode>();
  // Per nesting and container depth, the last trial when it gave one paragraph over all its
  // lines: the lazy test of a long quote or list item repeats it with one more line each time.
  private readonly lastTrials = new Map<number, TrialRecord | undefined>();
  // The same per line list: a container hands its content list to both its lazy test and its
  // content parse, and a list found here needs no line-by-line compare.
  private readonly lastTrialOf = new WeakMap<readonly string[], TrialRecord>();
  // Per line list, how far rememberedParse has walked the memo along it.
  private readonly memoCursors = new WeakMap<readonly string[], MemoCursor>();
  // Per line list, what container parsers kept at its end during trials (keepTrialState).
  // Keyed by index, then depths.
  private readonly trialStates = new WeakMap<
    readonly string[],
    Map<number, Map<number, Map<object, unknown>>>
  >();
  // The trial shortcuts (one-paragraph extension, kept container states, memo cursors) hold
  // only when every opener is local; otherwise trials run as written.
  private readonly openersAreLocal: boolean;
  // Whether the last extendedParagraphTrial gave its nodes with the head checked (see TrialRecord).
  private extendedHead = false;
  // Where the last openBlockAt ended: the block loop reads it instead of a result object per block.
  private openedUpTo = 0;
  // Per nesting depth, the list a block loop at that depth gathers its nodes in.
  private readonly gathered: AstNode[][] = [];
  // In a parse in steps: a top-level paragraph is being parsed, and a long text it hands for
  // inline parsing is parsed later, in steps of its own, into the list it was given.
  private steppedInline = false;
  private deferInline = false;
  private deferred: { text: string; nodes: AstNode[] } | null = null;

  /** One engine serves one parse. */
  constructor(
    readonly registry: ParserRegistry,
    readonly store: ParserStore,
    private readonly inlineParse: (text: string) => AstNode[],
    private readonly position: SlicePosition = { startsDocument: true },
    private readonly inlineSteps?: InlineSteps,
  ) {
    this.parsers = registry.getBlockParsers();
    const parsers = this.parsers;
    const tables = registry.derived('block-dispatch', parsers, BLOCK_TABLE_FIELDS, () => ({
      openers: new BlockDispatch(parsers),
      strongOpeners: new BlockDispatch(parsers.filter((p) => p.strongBreak)),
      weakOpeners: new BlockDispatch(parsers.filter((p) => !p.strongBreak)),
      strongBreakers: new BlockDispatch(parsers.filter((p) => p.type !== PARAGRAPH && p.strongBreak)),
      weakBreakers: new BlockDispatch(parsers.filter((p) => p.type !== PARAGRAPH && !p.strongBreak)),
    }));
    this.openers = tables.openers;
    this.strongOpeners = tables.strongOpeners;
    this.weakOpeners = tables.weakOpeners;
    this.strongBreakers = tables.strongBreakers;
    this.weakBreakers = tables.weakBreakers;
    this.openersAreLocal = registry.blockOpenersAreLocal();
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
      parseInline: (text) =>
        this.inTrial ? [] : this.deferInline ? this.deferInlineParse(text) : this.inlineParse(text),
      joinLines: (lines, from, to) => this.joinLines(lines, from, to),
      canStrongBreak: (lines, index, strongBreak = true, except) =>
        this.canStrongBreak(lines, index, strongBreak, except),
      parseBlockAt: (lines, index, strongBreak) => this.parseBlockAt(lines, index, strongBreak),
      takeTrialState: <T>(owner: object, lines: readonly string[], index: number) =>
        this.takeTrialState<T>(owner, lines, index),
      keepTrialState: <T>(owner: object, lines: readonly string[], index: number, state: () => T) =>
        this.keepTrialState(owner, lines, index, state),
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

  /** Whether this engine's parses made a heading anywhere (nested ones and notes included). */
  get madeHeadings(): boolean {
    return this.headingsMade;
  }

  /** Some parser of this strongBreak, paragraph (and type except) excepted, can open at index; nothing is parsed. */
  canStrongBreak(lines: readonly string[], index: number, strongBreak = true, except?: string): boolean {
    const list = (strongBreak ? this.strongBreakers : this.weakBreakers).at(lines, index);
    for (let k = 0; k < list.length; k++) {
      const parser = list[k];
      if (parser.type !== except && parser.canOpenAt(lines, index, this.ctx)) return true;
    }
    return false;
  }

  /** The first parser result at index; {index + 1} without a node when none takes the line. */
  parseBlockAt(
    lines: readonly string[],
    index: number,
    strongBreak?: boolean,
  ): { nextIndex: number; node?: AstNode } {
    const node = this.openBlockAt(lines, index, strongBreak);
    return { nextIndex: this.openedUpTo, node };
  }

  // parseBlockAt's node, its next index left in openedUpTo.
  private openBlockAt(lines: readonly string[], index: number, strongBreak?: boolean): AstNode | undefined {
    const group =
      strongBreak === undefined ? this.openers : strongBreak ? this.strongOpeners : this.weakOpeners;
    const list = group.at(lines, index);
    for (let k = 0; k < list.length; k++) {
      const parser = list[k];
      if (!parser.canOpenAt(lines, index, this.ctx)) continue;
      // The core paragraph hands its text to the inline parse once, straight into its node.
      const outer = this.deferInline;
      this.deferInline = this.steppedInline && this.nestingDepth === 1 && parser instanceof ParagraphParser;
      let result: ParseResult | null;
      try {
        result = parser.parse(lines, index, this.ctx);
      } finally {
        this.deferInline = outer;
      }
      if (!result) continue;
      // A parser that stays on its line would hang the pass: treat it as taking one line.
      const nextIndex = result.nextIndex > index ? result.nextIndex : index + 1;
      const consumed = nextIndex - index;
      let node = result.node;
      if (!node) node = createNode(parser.type, consumed, undefined, undefined, { invisible: true });
      else if (!(node.length > 0)) node.length = consumed;
      if (node.props?.globalEffect === true && !this.inTrial) this.globalEffects++;
      if (headingNodeTypes.has(node.type)) this.headingsMade = true;
      this.openedUpTo = nextIndex;
      return node;
    }
    this.openedUpTo = index + 1;
    return undefined;
  }

  // The paragraph's inline nodes: now for a short text, an empty list filled later for a long one.
  private deferInlineParse(text: string): AstNode[] {
    this.deferInline = false;
    if (text.length <= INLINE_STEP_CHARS) return this.inlineParse(text);
    this.deferred = { text, nodes: [] };
    return this.deferred.nodes;
  }

  private trialStore(): ParserStore {
    if (!this.scratchStore) this.scratchStore = new ParserStore();
    return this.scratchStore;
  }

  /**
   * The top-level blocks of the lines as `parseBlocks` gives them; those that open before the
   * line `from` or from the line `to` on (the lines around a slice) are parsed as trials are:
   * their kinds and lengths only, without inline content or ids, and nothing of theirs reaches
   * the store. A slice parsed between its neighbours' lines is then parsed once.
   */
  parseBetween(lines: readonly string[], from: number, to: number): AstNode[] {
    this.topLines = lines;
    const nodes: AstNode[] = [];
    this.nestingDepth++;
    try {
      const at = { next: 0, count: 0 };
      while (at.next < lines.length) {
        this.inTrial = at.next < from || at.next >= to;
        this.openBlocks(lines, nodes, at, 1);
      }
    } finally {
      this.inTrial = false;
      this.nestingDepth--;
    }
    return nodes;
  }

  /** A parse whose nodes are only inspected, never put in the tree. */
  parseTrialBlocks(lines: readonly string[]): AstNode[] {
    const outermost = !this.inTrial;
    this.inTrial = true;
    try {
      // The outermost trial is not remembered: a long lazy quote would keep every prefix.
      return this.trialParse(lines, !outermost);
    } finally {
      if (outermost) this.inTrial = false;
    }
  }

  // A number, not a text: asked at every trial, and a text key was built and hashed each time.
  private depths(): number {
    return this.containerDepth * DEPTH_SPAN + this.nestingDepth;
  }

  private trialParse(lines: readonly string[], remember: boolean): AstNode[] {
    const depths = this.depths();
    let own = this.lastTrialOf.get(lines);
    const extended = this.extendedParagraphTrial(lines, depths, own);
    // Read before a parse below runs trials of its own.
    const headChecked = extended !== null && this.extendedHead;
    const nodes =
      extended ?? (remember ? this.rememberedParse(lines, depths) : this.parseBlocksUncached(lines));
    // An item whose marker line is empty hands in a blank first line before its paragraph.
    let start = 0;
    while (start < nodes.length - 1 && nodes[start].type === BLANK_LINE && nodes[start].length === 1) start++;
    const last = nodes[nodes.length - 1];
    const onlyParagraph =
      nodes.length === start + 1 && last.type === PARAGRAPH && last.length === lines.length - start;
    // Kept by reference: a container hands in one list of lines that only grows while
    // it tests its lazy lines, so the first lines stay those of this trial.
    if (onlyParagraph) {
      // A parse may have run trials of these lines since.
      if (!extended) own = this.lastTrialOf.get(lines);
      if (own && own.depths === depths) {
        // The list's record, moved on to its new length, rather than a new one per trial.
        own.length = lines.length;
        own.start = start;
        own.headChecked = headChecked;
        this.lastTrials.set(depths, own);
      } else {
        const record = { lines, length: lines.length, start, depths, headChecked };
        this.lastTrials.set(depths, record);
        this.lastTrialOf.set(lines, record);
      }
    } else {
      // Cleared rather than deleted: a map that loses and regains a key at every trial keeps
      // rebuilding its table.
      this.lastTrials.set(depths, undefined);
      this.lastTrialOf.delete(lines);
    }
    return nodes;
  }

  /**
   * The trial's nodes without parsing, when the last trial gave one paragraph over all its
   * lines (after blank lines it began with) and these lines only add lines after them; null
   * when that cannot be shown here. The blank lines stay blank lines and the paragraph still
   * opens after them when no other parser can open at any of them, and it goes on over an old
   * line r below the last one: no opener reads past line r + 1, except the setext look-ahead,
   * which ends at the same line when no added line is blank or an underline. The last old line
   * (a table may now open there) and the added lines are tested as the paragraph parser tests
   * them.
   */
  private extendedParagraphTrial(
    lines: readonly string[],
    depths: number,
    own: TrialRecord | undefined,
  ): AstNode[] | null {
    this.extendedHead = false;
    if (!this.openersAreLocal || this.nestingDepth >= MAX_BLOCK_NESTING) return null;
    const last =
      own && own.depths === depths && own.length <= lines.length ? own : this.lastTrials.get(depths);
    if (!last) return null;
    const old = last.lines;
    const n = last.length;
    const start = last.start;
    // The same list at the same length holds the same lines (a container's lazy test and its
    // content parse hand in one list).
    if (lines === old && lines.length === n) {
      this.extendedHead = last.headChecked;
      return trialParagraph(start, n);
    }
    if (n < start + 2 || lines.length <= n) return null;
    if (lines !== old) for (let i = 0; i < n; i++) if (lines[i] !== old[i]) return null;
    for (let r = 0; r < start; r++) if (!isBlankLine(lines[r])) return null;
    for (let r = n; r < lines.length; r++) {
      if (isBlankLine(lines[r]) || setextUnderlineLevel(lines[r]) > 0) return null;
    }
    // The strong answers up to start read lines before n only (the setext look-ahead ends where
    // it did), so an extension of the same lines need not ask them again; a definition's weak
    // look-ahead reads on into the added lines.
    const headChecked = lines === old && last.headChecked;
    // Parsers see the depth of the nested parse the trial would run.
    this.nestingDepth++;
    try {
      for (let r = 0; r <= start; r++) {
        if (!headChecked && this.canStrongBreak(lines, r, true)) return null;
        if (this.canStrongBreak(lines, r, false)) return null;
      }
      for (let r = n - 1; r < lines.length; r++) {
        if (!isIndentedLine(lines[r]) && this.canStrongBreak(lines, r)) return null;
      }
    } finally {
      this.nestingDepth--;
    }
    this.extendedHead = true;
    return trialParagraph(start, lines.length);
  }

  // Kept states are keyed by the parser, the index and the depths of the parse that kept them:
  // a parse at other depths may decide otherwise (setext headings read the container depth).
  private trialStateSlot(
    lines: readonly string[],
    index: number,
    create: boolean,
  ): Map<object, unknown> | undefined {
    if (!this.inTrial || !this.openersAreLocal) return undefined;
    let byKey = this.trialStates.get(lines);
    if (!byKey) {
      if (!create) return undefined;
      byKey = new Map();
      this.trialStates.set(lines, byKey);
    }
    let byDepths = byKey.get(index);
    if (!byDepths) {
      if (!create) return undefined;
      byDepths = new Map();
      byKey.set(index, byDepths);
    }
    const depths = this.depths();
    let slot = byDepths.get(depths);
    if (!slot && create) {
      slot = new Map();
      byDepths.set(depths, slot);
    }
    return slot;
  }

  private takeTrialState<T>(owner: object, lines: readonly string[], index: number): T | undefined {
    const slot = this.trialStateSlot(lines, index, false);
    const state = slot?.get(owner) as T | undefined;
    if (state === undefined) return undefined;
    // Handed out once: the parse that goes on from it pushes onto its lists. Cleared rather than
    // deleted, as in trialParse.
    slot!.set(owner, undefined);
    return state;
  }

  private keepTrialState<T>(owner: object, lines: readonly string[], index: number, state: () => T): void {
    this.trialStateSlot(lines, index, true)?.set(owner, state());
  }

  /** Block nodes of the lines, each with an id; nested calls go through the context. */
  parseBlocks(lines: readonly string[]): AstNode[] {
    if (this.nestingDepth === 0) this.topLines = lines;
    return this.inTrial ? this.trialParse(lines, true) : this.parseBlocksUncached(lines);
  }

  private rememberedParse(lines: readonly string[], depths: number): AstNode[] {
    // A tree with one level per line, keyed by the line texts themselves: a text keeps its
    // hash, so a lookup costs a step per line rather than a copy of every character. A list
    // handed in again after lines were pushed onto it goes on from where its last walk ended.
    const cursor = this.openersAreLocal ? this.memoCursors.get(lines) : undefined;
    let node: TrialMemoNode;
    let from = 0;
    if (cursor && cursor.depths === depths && cursor.length <= lines.length) {
      node = cursor.node;
      from = cursor.length;
    } else {
      let root = this.trialMemo.get(depths);
      if (!root) {
        root = {};
        this.trialMemo.set(depths, root);
      }
      node = root;
    }
    for (let r = from; r < lines.length; r++) {
      const line = lines[r];
      if (!node.next) node.next = new Map();
      let child = node.next.get(line);
      if (!child) {
        child = {};
        node.next.set(line, child);
      }
      node = child;
    }
    if (this.openersAreLocal) this.memoCursors.set(lines, { node, length: lines.length, depths });
    if (!node.nodes) node.nodes = this.parseBlocksUncached(lines);
    return node.nodes;
  }

  private parseBlocksUncached(lines: readonly string[]): AstNode[] {
    if (this.nestingDepth >= MAX_BLOCK_NESTING) return this.flatten(lines);
    this.nestingDepth++;
    try {
      // Nested lists are gathered in a list kept for their depth and copied out at their count:
      // a list pushed from empty keeps room for seventeen, and the tree holds it for as long as
      // it lives. The top-level list is made as it stands: the footnotes section is pushed onto
      // it, which would grow a copy at its count by copying every block of the document.
      const topLevel = this.nestingDepth === 1;
      const nodes = topLevel ? [] : (this.gathered[this.nestingDepth] ??= []);
      const { count } = this.openBlocks(lines, nodes, { next: 0, count: 0 }, lines.length);
      return topLevel ? nodes : nodes.slice(0, count);
    } finally {
      this.nestingDepth--;
    }
  }

  /**
   * `parse` in steps, each opening at most STEP top-level blocks: a long document is parsed
   * between other work. The steps' value is the root; nothing else may use the engine meanwhile.
   */
  *parseSteps(lines: readonly string[], step: number, source?: string): Generator<void, AstNode, void> {
    this.sourceLines = lines;
    this.source = source;
    this.lineStarts = null;
    this.topLines = lines;
    const nodes: AstNode[] = [];
    this.steppedInline = step !== Infinity && this.inlineSteps !== undefined;
    this.nestingDepth++;
    try {
      const at = { next: 0, count: 0 };
      while (this.openBlocks(lines, nodes, at, step).next < lines.length || this.deferred) {
        // A long paragraph's inline content, before any block after it is parsed (a parser may
        // write to the store as it parses).
        const deferred = this.deferred;
        this.deferred = null;
        if (deferred) {
          const inline = this.inlineSteps!(deferred.text, INLINE_STEP_CHARS, deferred.nodes);
          while (!inline.next().done) yield;
        }
        if (at.next < lines.length) yield;
      }
    } finally {
      this.steppedInline = false;
      this.nestingDepth--;
    }
    const root = createNode(ROOT, lines.length, undefined, nodes, { store: undefined });
    // The finalizers look at every block (the notes are numbered): steps of their own.
    if (step === Infinity) return this.store.finalize(root, this.ctx);
    yield;
    return yield* this.store.finalizeSteps(root, this.ctx, step);
  }

  // Opens at most MOST blocks from the line `at.next` on, each put at `at.count` of NODES; moves
  // both on and answers them.
  private openBlocks(
    lines: readonly string[],
    nodes: AstNode[],
    at: { next: number; count: number },
    most: number,
  ): { next: number; count: number } {
    // The document's own lines are hashed from its text.
    const starts = lines === this.sourceLines ? this.sourceLineStarts() : null;
    let i = at.next;
    let count = at.count;
    for (let opened = 0; i < lines.length && opened < most; opened++) {
      const effectsBefore = this.globalEffects;
      const node = this.openBlockAt(lines, i);
      const nextIndex = this.openedUpTo;
      // Nodes of a trial are only inspected: their lines need not be hashed.
      const id = this.inTrial
        ? TRIAL_ID
        : starts
          ? this.ids.ofText(this.source!, starts, i, nextIndex)
          : this.ids.ofLines(lines, i, nextIndex);
      // A blank line's props are made with their id: one object shape for all of them.
      const block =
        node ?? createNode(BLANK_LINE, nextIndex - i, undefined, undefined, { invisible: true, id });
      if (!(block.length > 0)) block.length = nextIndex - i;
      if (!block.props) block.props = {};
      block.props.id = id;
      if (this.globalEffects !== effectsBefore) block.props.globalEffect = true;
      nodes[count++] = block;
      i = nextIndex;
      if (this.deferred) break;
    }
    at.next = i;
    at.count = count;
    return at;
  }

  /** Lines from..to joined by line feeds; a slice of the document text for its own lines. */
  joinLines(lines: readonly string[], from: number, to: number): string {
    if (to <= from) return '';
    const starts = lines === this.sourceLines ? this.sourceLineStarts() : null;
    // A container's content is often one paragraph: no copy of a long list to join it.
    if (!starts)
      return from === 0 && to === lines.length ? lines.join('\n') : lines.slice(from, to).join('\n');
    return this.source!.slice(starts[from], starts[to] - 1);
  }

  // Where each of the document's lines starts in its text; null when the parse has no text.
  private sourceLineStarts(): Int32Array | null {
    const lines = this.sourceLines;
    if (!lines || this.source === undefined) return null;
    if (!this.lineStarts) {
      const starts = new Int32Array(lines.length + 1);
      for (let i = 0; i < lines.length; i++) starts[i + 1] = starts[i] + lines[i].length + 1;
      this.lineStarts = starts;
    }
    return this.lineStarts;
  }

  /**
   * The root of the lines after the store's finalizers ran; source, when given, is the text the
   * lines were split from (splitLines), so parsers can slice it instead of joining lines.
   */
  parse(lines: readonly string[], source?: string): AstNode {
    const steps = this.parseSteps(lines, Infinity, source);
    let step = steps.next();
    while (!step.done) step = steps.next();
    return step.value;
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
      node.props!.id = this.ids.ofLines(lines, i, end);
      nodes.push(node);
      i = end;
    }
    return nodes;
  }
}

// The nodes a trial parse gives blank lines up to start and a paragraph from there to length.
function trialParagraph(start: number, length: number): AstNode[] {
  // Most trials have no blank lines first: a list of one, not one pushed from empty with room
  // for seventeen, at every lazy line.
  if (start === 0) return [createNode(PARAGRAPH, length, undefined, [], { id: TRIAL_ID })];
  const nodes: AstNode[] = [];
  for (let r = 0; r < start; r++) {
    nodes.push(createNode(BLANK_LINE, 1, undefined, undefined, { invisible: true, id: TRIAL_ID }));
  }
  nodes.push(createNode(PARAGRAPH, length - start, undefined, [], { id: TRIAL_ID }));
  return nodes;
}
