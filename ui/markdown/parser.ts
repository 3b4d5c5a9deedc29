import type { AstNode } from './ast';
import type { ParserStore } from './parser-store';

/** What a parser's parse yields: a node (blocks may omit it) and the index after the construct. */
export interface ParseResult {
  node?: AstNode;
  nextIndex: number;
}

/** A parser's options record. */
export type ParserOptions = Record<string, unknown>;

/** Per-parser options keyed by inline type or block syntax key. */
export type SyntaxOptions = Record<string, ParserOptions | false | undefined>;

/** Options merged into every block parser. */
export interface RenderOptions {
  sourceLineMap?: boolean;
  [key: string]: unknown;
}

/**
 * How an inline node's HTML stands among its siblings' when it owes nothing to them: characters
 * alone (no markup), or exactly one element.
 */
export type InlineShape = 'text' | 'element';

/** The HTML of the previous inline sibling; a renderer may rewrite it. */
export interface RenderAccumulator {
  html: string;
  /** The previous inline sibling itself, when there is one. */
  previous?: AstNode;
}

/** What every renderer gets: the parse's store, the dark flag and child rendering. */
export interface RenderContext {
  readonly store: ParserStore;
  readonly isDark: boolean;
  /** The class of the document box the HTML is shown in; absent, every document box. */
  readonly documentScope?: string;
  /** HTML of inline nodes; an absent list gives the empty text. */
  renderInline(nodes: readonly AstNode[] | undefined): string;
  /** HTML of block nodes joined by line feeds; an absent list gives the empty text. */
  renderBlock(nodes: readonly AstNode[] | undefined): string;
}

/** Handed to every inline parser call: one per inline parse engine. */
export interface InlineParseContext {
  readonly store: ParserStore;
  /** Nested inline parses in progress (0 outside any parse); past the cap a text stays text. */
  readonly depth: number;
  /** The engine's parse of a text. */
  parseInline(text: string): AstNode[];
  /** Some parser with this strongBreak (other than text) can open at index. */
  canStrongBreak(text: string, index: number, strongBreak?: boolean): boolean;
  /** Some parser other than text can open at index. */
  canOpenInlineAt(text: string, index: number): boolean;
  /** The first parser's result at index (text excluded), optionally only those of one strongBreak. */
  parseInlineAt(text: string, index: number, strongBreak?: boolean): ParseResult | null;
  /**
   * The first index at or after from where a backslash stands or some parser (text excluded,
   * optionally only those of one strongBreak) may open; the text's length when none.
   */
  nextInlineCandidate(text: string, from: number, strongBreak?: boolean): number;
  /**
   * Where a text run from index from stops: the first index at or after it where a backslash
   * stands or some parser other than text opens; the text's length when none.
   */
  nextTextStop(text: string, from: number): number;
  /** The emphasis lex parts of a text, computed once per text. */
  getEmphasisLexParts(text: string): LexPart[];
  /**
   * A scratch map for one text that lives as long as the outermost inline parse: parsers keep
   * per-text results there (bracket ends, delimiter matches) instead of recomputing them.
   */
  getTextCache(text: string): Map<string, unknown>;
}

/** An atom (a strong-break construct) or a text piece of the emphasis lexing. */
export interface LexPart {
  start: number;
  end: number;
  node: AstNode;
}

/** Handed to every block parser call and to the finalizers: one per block parse engine. */
export interface BlockParseContext {
  /** The parse's store (a scratch store during a trial parse). */
  readonly store: ParserStore;
  /**
   * For the finalizers of a re-parsed slice: the root's children from `at` on, `removed` of
   * them, were replaced by `inserted`; absent after a parse of the whole document.
   */
  readonly slice?: {
    at: number;
    removed: number;
    inserted: readonly AstNode[];
    /** The old children that were replaced. */
    removedNodes: readonly AstNode[];
  };
  /** Enclosing block quotes and alerts; setext headings read it. */
  readonly containerDepth: number;
  /** Nested block parses in progress: 1 inside the top-level pass; past the cap lines stay text. */
  readonly nestingDepth: number;
  inContainer(): boolean;
  enterContainer(): void;
  exitContainer(): void;
  /** A nested block parse of lines; every returned node has an id. */
  parseBlocks(lines: readonly string[]): AstNode[];
  /**
   * A trial parse of lines whose nodes never reach the tree (the lazy-continuation test): the
   * block structure of parseBlocks, without inline content, writing into a scratch store;
   * parses made inside a trial are remembered by content, so nested containers do not repeat
   * each other's trials.
   */
  parseTrialBlocks(lines: readonly string[]): AstNode[];
  /**
   * During a trial parse, what this owner kept with keepTrialState for these lines and index at
   * the same depths, handed out once; undefined outside trials or when nothing is kept.
   */
  takeTrialState<T>(owner: object, lines: readonly string[], index: number): T | undefined;
  /**
   * During a trial parse, keeps an owner's state at the end of lines, for a later trial of the
   * same list grown by pushed lines to go on from (see takeTrialState); ignored otherwise.
   */
  keepTrialState<T>(owner: object, lines: readonly string[], index: number, state: () => T): void;
  /** A fresh top-level inline parse of a text. */
  parseInline(text: string): AstNode[];
  /**
   * Lines from..to (end excluded) joined by line feeds: for the line list of a parsed document
   * a slice of its text, which copies nothing.
   */
  joinLines(lines: readonly string[], from: number, to: number): string;
  /**
   * Some block parser with this strongBreak (other than paragraph, and other than the parsers
   * of type except when given) can open at index.
   */
  canStrongBreak(lines: readonly string[], index: number, strongBreak?: boolean, except?: string): boolean;
  /** The first block parser's result at index, optionally only those of one strongBreak. */
  parseBlockAt(
    lines: readonly string[],
    index: number,
    strongBreak?: boolean,
  ): { nextIndex: number; node?: AstNode };
  /**
   * Whether index of these lines is the document's first line: index 0 of the top-level line
   * list of a full parse, or of an incremental slice that starts the document. Nested parses
   * and later slices never are.
   */
  isDocumentStart(lines: readonly string[], index: number): boolean;
  /**
   * The line before index as the document has it: lines[index - 1] inside the list; at index 0
   * of an incremental slice the document line before the slice (when the caller supplied it);
   * undefined at the document start and at index 0 of a nested parse.
   */
  previousLine(lines: readonly string[], index: number): string | undefined;
}

/** What a parse's store answers: the reads an edit's checks make. */
export interface StoreReader {
  get(key: string): unknown;
  has(key: string): boolean;
}

/**
 * A block rendered as a run of parts (the items of a section that gathers them), so that an edit
 * renders again only the parts it changed. `Part` is whatever the store lists.
 */
export interface PartedRendering<Part = unknown> {
  /** The parts the store lists now; undefined when it lists none. */
  parts(store: StoreReader): readonly Part[] | undefined;
  /** Before a slice is parsed again: the record of what the last re-parse changed is let go. */
  beginReparse(store: ParserStore): void;
  /** The top-level blocks, with their child indexes, that the last re-parse made show other parts. */
  changedElsewhere(store: StoreReader): readonly [AstNode, number][];
  /** The only positions at which two lists of parts differ, when the last re-parse knows them. */
  changedAt(store: StoreReader, before: unknown, after: unknown): readonly number[] | null;
  /** Whether two parts show the same; `reparsed` are store keys whose content was parsed again from the same lines. */
  sameParts(a: Part, b: Part, reparsed?: ReadonlySet<string>): boolean;
  /** HTML of one part. */
  renderPart(ctx: RenderContext, part: Part): string;
  /** HTML of the whole block from its parts' HTML. */
  join(parts: readonly string[]): string;
  /** The element of a rendered block whose element children are the parts, one each. */
  listOf(block: Element): Element | null;
}

/** The option set both parser kinds share, merged and cleared through the registry. */
abstract class OptionHolder {
  protected options: ParserOptions = {};

  /** Shallow-merges options; the given entries win. */
  setOptions(partial: ParserOptions): void {
    this.options = { ...this.options, ...partial };
  }

  /** Forgets every option. */
  clearOptions(): void {
    this.options = {};
  }

  /** The current options. */
  getOptions(): ParserOptions {
    return this.options;
  }
}

/** Base of every inline parser: one construct that recognises, parses and renders itself. */
export class InlineParser extends OptionHolder {
  /** strongBreak makes the construct an atom that emphasis and delimited marks skip over. */
  constructor(
    readonly type: string,
    readonly strongBreak = true,
  ) {
    super();
  }

  /**
   * The characters canOpenAt can say yes at; the engine asks the parser nowhere else. Undefined
   * (the default, for parsers that do not declare them) means anywhere.
   */
  openingChars(): string | undefined {
    return undefined;
  }

  /** A quick test whether the construct may start at index; no effect on tree or store. */
  canOpenAt(_text: string, _index: number, _ctx: InlineParseContext): boolean {
    return false;
  }

  /** The construct at index, or null; a result always has a node and moves forward. */
  parse(_text: string, _index: number, _ctx: InlineParseContext): ParseResult | null {
    return null;
  }

  /** HTML of a node; acc holds the previous sibling's HTML. */
  render(_node: AstNode, _ctx: RenderContext, _acc: RenderAccumulator = { html: '' }): string {
    return '';
  }

  /**
   * What a node's HTML takes from the rest of the document (a number handed out in document
   * order), as text; null when its own source decides all of it. An element rendered earlier
   * from the same lines is right only while this stays the same.
   */
  documentMark(_node: AstNode): string | null {
    return null;
  }

  /**
   * An index past everything `canOpenAt` and `parse` read at INDEX, for a parser whose answer
   * there follows from the text alone: nothing at or past it, and before INDEX nothing but the
   * backslashes `isEscaped` counts. Undefined (the default) when that is not known: the answer
   * may read all of the text, the store or the nesting depth. A long text parsed again after an
   * edit keeps the nodes whose reads the edit left alone.
   */
  reach(_text: string, _index: number): number | undefined {
    return undefined;
  }

  /**
   * How a node's HTML stands among its siblings', when it follows from the node, the dark flag
   * and the options alone, reads and rewrites no sibling's HTML; null (the default) otherwise. A
   * long paragraph's element then keeps the children of the nodes an edit left alone. With a
   * STORE, a node whose HTML follows from the store's entries too may answer: the caller vouches
   * that the entries it reads are those its HTML was rendered from.
   */
  shape(_node: AstNode, _store?: ParserStore): InlineShape | null {
    return null;
  }
}

/** Base of every block parser: one construct over a list of lines. */
export class BlockParser extends OptionHolder {
  /** strongBreak lets the construct interrupt a paragraph; syntaxKey names its option entry. */
  constructor(
    readonly type: string,
    readonly strongBreak = true,
    readonly syntaxKey: string = type,
  ) {
    super();
  }

  /**
   * The characters a line's first character after spaces and tabs must be for canOpenAt to say
   * yes there; the engine asks the parser at no other line (blank lines included). Undefined
   * (the default, for parsers that do not declare them) means any line.
   */
  openingChars(): string | undefined {
    return undefined;
  }

  /**
   * Whether canOpenAt may say yes at a blank line; the engine skips a parser that says no at
   * blank lines, which are a fifth of a typical document's lines.
   */
  opensAtBlankLine(): boolean {
    return true;
  }

  /** A cheap test on a line or a few; no effect on tree or store. */
  canOpenAt(_lines: readonly string[], _index: number, _ctx: BlockParseContext): boolean {
    return true;
  }

  /** The construct at index, or null; a result consumes at least one line. */
  parse(_lines: readonly string[], _index: number, _ctx: BlockParseContext): ParseResult | null {
    return null;
  }

  /** HTML of a node. */
  render(_node: AstNode, _ctx: RenderContext): string {
    return '';
  }

  /**
   * The store key a top-level block of this parser defines, when an edit may parse it again in
   * place and follow what it defines; null when it defines nothing an edit can follow. `lineAt`
   * reads the document's lines, `start` is the block's first line.
   */
  definedKey(
    _node: AstNode,
    _lineAt: (index: number) => string,
    _start: number,
    _store: StoreReader,
  ): string | null {
    return null;
  }

  /** The store key that a definition of this parser opening at a line would define, or null. */
  keyDefinedAt(_lines: readonly string[], _index: number): string | null {
    return null;
  }

  /**
   * For a top-level definition of this parser that an edit cannot follow (starting at
   * `firstLine`): whether it could come to define one of `keys`. Unless a parser knows better, it could.
   */
  mayDefine(_firstLine: string, _keys: ReadonlySet<string>): boolean {
    return true;
  }

  /**
   * Whether the construct exists only from the document's first line up to a closing line, so
   * that a line typed anywhere can open, close or move it.
   */
  anchoredAtDocumentStart(): boolean {
    return false;
  }

  /** For a construct anchored at the document's start: whether a line can open or close it. */
  isAnchorLine(_line: string): boolean {
    return false;
  }

  /**
   * The HTML before and after a block's inline children, when the block's HTML is exactly their
   * HTML between the two; null (the default) otherwise.
   */
  inlineShell(_node: AstNode): readonly [string, string] | null {
    return null;
  }

  /** How the block is rendered part by part, for a block that gathers parts; null for the rest. */
  renderedInParts(): PartedRendering | null {
    return null;
  }

  /** The data-hash attribute for the opening tag, when sourceLineMap is on and the node has an id. */
  sourceLineAttrs(node: AstNode): string {
    const id = node.props?.id;
    if (this.options.sourceLineMap === true && typeof id === 'string' && id !== '')
      return ` data-hash="${id}"`;
    return '';
  }
}
