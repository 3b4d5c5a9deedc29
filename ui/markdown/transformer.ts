import { isInvisible, type AstNode } from './ast';
import type { SlicePosition } from './block-engine';
import type { Edit, EditChecks, EditDecision } from './incremental/edit-checks';
import {
  IncrementalParser,
  type HashRange,
  type IncrementalResult,
  type ParsedSlice,
} from './incremental/incremental-parser';
import type {
  BlockParser,
  InlineParser,
  RenderAccumulator,
  RenderContext,
  RenderOptions,
  SyntaxOptions,
} from './parser';
import { documentScopeClass } from './html/document-class';
import { ParserStore } from './parser-store';
import { ParserRegistry, type ParserTable } from './registry';
import { assignSlugsFor, createParseSet, type ParseSet } from './parse-set';
import { SlugBaseCache } from './slugs';
import { normalizeLineEnds, splitNormalizedLines } from './split-lines';

/** What a transformer is built with; every key is optional. */
export interface TransformerOptions {
  isDark?: boolean;
  /** The name of the renderer whose box shows the renders (`documentScopeClass`); every box by default. */
  documentScope?: string;
  /** Extra inline parsers by priority, registered after the tables. */
  inlineParsers?: Record<number, InlineParser>;
  /** Extra block parsers by priority, registered after the tables. */
  blockParsers?: Record<number, BlockParser>;
  syntaxOptions?: SyntaxOptions;
  renderOptions?: RenderOptions;
  /** The parser tables to register: the core alone by default, `DEFAULT_TABLES` of `ui/dialect/tables.ts` for the whole dialect. */
  tables?: readonly ParserTable[];
}

function byNumericKey<P>(record: Record<number, P> | undefined): [number, P][] {
  if (!record) return [];
  return Object.entries(record)
    .map(([key, parser]) => [Number(key), parser] as [number, P])
    .sort((a, b) => a[0] - b[0]);
}

/** The engine's facade: parses Markdown into a tree, re-parses slices, renders blocks to HTML. */
export class MarkdownTransformer {
  /** Dark rendering; read when a render context is created. */
  isDark: boolean;
  /** This transformer's own parsers. */
  readonly registry: ParserRegistry;
  private readonly slugBases = new SlugBaseCache();
  private readonly documentScope: string | undefined;

  constructor(options: TransformerOptions = {}) {
    this.isDark = options.isDark ?? false;
    this.documentScope =
      options.documentScope === undefined ? undefined : documentScopeClass(options.documentScope);
    this.registry = new ParserRegistry(options.tables);
    for (const [priority, parser] of byNumericKey(options.inlineParsers)) {
      this.registry.registerInlineParser(parser, priority);
    }
    for (const [priority, parser] of byNumericKey(options.blockParsers)) {
      this.registry.registerBlockParser(parser, priority);
    }
    this.registry.clearParserOptions();
    this.registry.setOptions(options.syntaxOptions ?? {});
    // Last, so a render option wins over a syntax option of the same name.
    this.registry.setRenderOptions(options.renderOptions ?? {});
  }

  /** The tree of a whole document; its root carries the parse's store. */
  parse(text: string): AstNode {
    const steps = this.parseSteps(text, Infinity);
    let step = steps.next();
    while (!step.done) step = steps.next();
    return step.value;
  }

  /** `parse` in steps of at most STEP top-level blocks; the steps' value is the tree. */
  *parseSteps(text: string, step: number): Generator<void, AstNode, void> {
    const source = normalizeLineEnds(text);
    const lines = splitNormalizedLines(source);
    const { blockParser, store } = this.createParseSet();
    const root = yield* blockParser.parseSteps(lines, step, source);
    root.props = { store };
    // The slugs walk every node: a step of their own, and none when there is no heading.
    if (!blockParser.madeHeadings) return root;
    if (step !== Infinity) yield;
    assignSlugsFor(this.registry, root, store, undefined, this.slugBases);
    return root;
  }

  /**
   * Re-parses the lines between two unchanged top-level blocks into the existing root; `parsed`,
   * when given, is their parse already made.
   */
  parseIncremental(
    root: AstNode,
    input: string | readonly string[],
    range: HashRange,
    parsed?: ParsedSlice,
  ): IncrementalResult {
    return new IncrementalParser(this.registry, this.slugBases).parse(root, input, range, parsed);
  }

  /**
   * Whether an edit of a parsed tree can be parsed again as a slice, and when it can, that parse
   * into the tree; `checks` is what the caller keeps about the tree between its edits.
   */
  decideEdit(checks: EditChecks, edit: Edit): EditDecision {
    return checks.decide(this, edit);
  }

  /**
   * Steps that build ahead, between keystrokes, what the first re-parse of a root would build;
   * each step looks at `step` top-level blocks.
   */
  prepareIncremental(root: AstNode, step: number): Generator<void, void, void> {
    return new IncrementalParser(this.registry, this.slugBases).prepare(root, step);
  }

  /** A new store with a new inline and block engine; every parse is built this way. */
  createParseSet(position?: SlicePosition): ParseSet {
    return createParseSet(this.registry, position);
  }

  /** A render context over a store, with the dark flag as it is now. */
  createRenderContext(store: ParserStore): RenderContext {
    const ctx: RenderContext = {
      store,
      isDark: this.isDark,
      documentScope: this.documentScope,
      renderInline: (nodes) => this.renderInlineNodes(nodes, ctx),
      renderBlock: (nodes) => this.renderBlockNodes(nodes, ctx),
    };
    return ctx;
  }

  /** HTML of one block of a tree; nothing when the root has no store. */
  renderBlock(node: AstNode, root: AstNode): string {
    const store = root.props?.store;
    if (!(store instanceof ParserStore)) return '';
    return this.renderBlockWithContext(node, this.createRenderContext(store));
  }

  /** HTML of one block with a given context; invisible blocks give nothing. */
  renderBlockWithContext(node: AstNode, ctx: RenderContext): string {
    if (isInvisible(node)) return '';
    const parser = this.registry.getBlockParser(node.type);
    return parser ? parser.render(node, ctx) : '';
  }

  /** HTML of a whole tree followed by one line feed; nothing when the tree renders nothing. */
  render(root: AstNode): string {
    const store = root.props?.store;
    if (!(store instanceof ParserStore)) return '';
    const html = this.renderBlockNodes(root.children, this.createRenderContext(store));
    return html === '' ? '' : `${html}\n`;
  }

  private renderBlockNodes(nodes: readonly AstNode[] | undefined, ctx: RenderContext): string {
    if (!nodes) return '';
    // Appended, not joined: a list of every block's HTML doubled the memory of a long document's render.
    let out = '';
    for (let i = 0; i < nodes.length; i++) {
      const html = this.renderBlockWithContext(nodes[i], ctx);
      if (html !== '') out = out === '' ? html : `${out}\n${html}`;
    }
    return out;
  }

  private renderInlineNodes(nodes: readonly AstNode[] | undefined, ctx: RenderContext): string {
    if (!nodes || nodes.length === 0) return '';
    // out holds everything before the last sibling's HTML, which the next renderer may rewrite.
    let out = '';
    let last = '';
    const acc: RenderAccumulator = { html: '', previous: undefined };
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i];
      const parser = this.registry.getInlineParser(node.type);
      acc.html = last;
      const html = parser ? parser.render(node, ctx, acc) : '';
      out += acc.html;
      last = html;
      acc.previous = node;
    }
    return out + last;
  }
}
