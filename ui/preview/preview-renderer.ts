import {
  DOCUMENT_CLASS,
  documentScopeClass,
  isHiddenNode,
  MarkdownTransformer,
  partedRenderingOf,
  splitLines,
  type AstNode,
  type BlockParser,
  type InlineParser,
  type LineChange,
  type LineView,
  type ParserOptions,
  type ParserStore,
  type SyntaxOptions,
} from '../markdown';
import type { EventBus } from '../core/event-bus';
import type { Logger } from '../core/logger';
import { inlineRenderingOf } from './child-update';
import { CodeBlockListener } from './code-block-listener';
import { codeSourceIn } from './code-source';
import {
  applyPlan,
  planFullSteps,
  reorderMount,
  syncDomFull,
  type BlockRenderer,
  type PlannedBlock,
  type SyncResult,
} from './dom-sync';
import { storeOf } from './engine-contract';
import { IdleSteps, pageClock, SHOWN_NEXT } from './idle-steps';
import type { PreviewEngines } from './engines';
import { FootnoteTooltipListener } from './footnote-tooltip-listener';
import { GraphHydrator } from './graph-hydrator';
import { pageHighlighter, type LazyHighlighter } from './highlight';
import { ImagePreviewListener } from './image-preview-listener';
import { spliceChangedLines, type ChangeDocs } from './line-changes';
import { parseSingleRootHtml, stripDataHash, withRenderedHtml, type MountedBlock } from './mounted-block';
import { partsBuiltInSteps, type PartsBuilt } from './notes-in-parts';
import { markOffscreen, offscreenBlocksOf } from './offscreen-blocks';
import { buildTocTree, tocItemOf, TocPlaces, type TocItem } from './outline';
import type { PreviewDialect } from './preview-dialect';
import { rethemeRemoteImages } from './remote-images';
import { RenderSession } from './render-session';
import { PARTED_RENDER_CHARS } from './renderer-code';

/** The source lines whose blocks a render in parts mounts at once: more than a window shows. */
export const FIRST_PART_LINES = 300;
/** How many top-level blocks one step of a render in parts parses. */
const PARSE_STEP = 8;
/** How many elements the first part of the rest of a render in parts mounts. */
const MOUNT_PART_FIRST = 1024;
/** A block of the first lines with more child nodes than this takes most of them in parts. */
const LONG_BLOCK_NODES = 4 * MOUNT_PART_FIRST;
/** The most inline nodes of one such block that one part mounts. */
const INLINE_PART_NODES = 65_536;
/**
 * The cells of a long table that one part mounts: WebKitGTK laid out a table of 50,000 cells in
 * one go for over a second, and 5,000 more rows' cells at a time in about a tenth of that.
 */
const TABLE_PART_CELLS = 5000;
/**
 * A shorter text with more cell bars than this is rendered in parts too, so that its long table
 * goes in by parts of rows.
 */
const PARTED_TABLE_BARS = 20_000;
/** A part that mounted and laid out in less than this (ms) doubles; one past twice it halves. */
const MOUNT_PART_MS = 300;
/**
 * The slice of a render in parts where a timer stands in for idle callbacks (WebKitGTK), in ms:
 * nothing waits on the build but its end (edits wait for it), and the timer's hop between shorter
 * slices left 50,000 notes building half the time. A key typed meanwhile waits for one slice.
 */
const BUILD_TIMER_SLICE_MS = 40;
/**
 * How long one part of the first lines may take to render and lay out, in ms: mounted at once,
 * the first lines of a long text took one task of 60-130 ms in WebKitGTK, nearly all of it their
 * layout, and the keys typed meanwhile waited for all of it.
 */
const HEAD_PART_MS = 4;
/** The top-level blocks of the first part of the first lines; the parts after it fit HEAD_PART_MS. */
const HEAD_PART_FIRST = 4;
/** The most UTF-16 units of a long text's first lines that are parsed on their own: a long line is cut. */
const HEAD_CHARS = 64 * 1024;
/**
 * Prefix of the performance marks a render in parts leaves as each of its stages ends, "0 start"
 * first and "7 finish" last: the figures of a long document's opening read where its time went.
 */
export const BUILD_MARK = 'dreva:build:';

/** Diagnostic area of full renders. */
export const LOG_FULL = 'render:full';
const LOG_INCREMENTAL = 'render:incremental';

/** The remote service host of each kind: false switches it off, undefined keeps the default. */
interface EngineHosts {
  math: string | false | undefined;
  mermaid: string | false | undefined;
  echarts: string | false | undefined;
}

/** What the renderer reads of the theme manager. */
export interface ThemeSource {
  getTheme(): { isDark: boolean };
}

/** What a renderer is built with. */
export interface PreviewRendererOptions {
  mount: HTMLElement;
  /**
   * The renderer's name among those that show documents in the page ("preview" for the pane):
   * the style sheets of the documents it renders apply inside its own mount alone.
   */
  scope: string;
  /** The Markdown dialect shown. */
  dialect: PreviewDialect;
  theme: ThemeSource;
  eventBus: EventBus;
  logger: Logger;
  inlineParsers?: Record<number, InlineParser>;
  blockParsers?: Record<number, BlockParser>;
  syntaxOptions?: SyntaxOptions;
  engines?: PreviewEngines;
  /** The code highlighter; the page's by default. */
  highlighter?: LazyHighlighter;
}

/** What a render yields; `html` is composed on first read. */
export interface RenderResult {
  readonly html: string;
  ast: AstNode | null;
  blocks: MountedBlock[];
  partial: boolean;
  changedStartLines: number[];
}

/** A text, or a change that joins its text when it is read. */
export type MarkdownText = string | { readonly markdown: string };

const textOf = (text: MarkdownText): string => (typeof text === 'string' ? text : text.markdown);

/** Turns Markdown into the live, hydrated preview inside one mount, incrementally where it can. */
export class PreviewRenderer {
  private readonly session = new RenderSession();
  // After a full render, what the first keystroke would build, made in idle slices instead.
  private readonly preparing = new IdleSteps();
  // The rest of a render in parts, mounted in idle slices.
  private readonly building = new IdleSteps(pageClock(BUILD_TIMER_SLICE_MS));
  private finishBuilding: (() => void) | null = null;
  // After the first view of a render in parts, the held nodes of its long blocks and the notes of
  // a notes list far down, read into elements and mounted in idle slices.
  private readonly notesBuilding = new IdleSteps(pageClock(BUILD_TIMER_SLICE_MS));
  // Mounts at once what follows the first view of a render in parts; null when none is pending.
  private finishNotes: (() => void) | null = null;
  // The long blocks of a render in parts still taking their nodes, with the nodes.
  private held: HeldChildren[] = [];
  private readonly builtCalls: Array<() => void> = [];
  // Whether the rest of a render in parts is being built at once.
  private draining = false;
  private readonly highlighter: LazyHighlighter;
  // Whether a render since the highlighter was asked for showed code uncoloured.
  private refreshWhenHighlighted = false;
  private destroyed = false;
  private readonly mount: HTMLElement;
  private readonly eventBus: EventBus;
  private readonly logger: Logger;
  private readonly theme: ThemeSource;
  private readonly dialect: PreviewDialect;
  private readonly userSyntax: SyntaxOptions;
  private readonly graphs: GraphHydrator;
  private readonly transformer: MarkdownTransformer;
  private readonly offs: Array<() => void> = [];
  private readonly listeners: Array<{ destroy(): void }>;
  private lastAst: AstNode | null = null;
  // The text last rendered, joined only when read: after a keystroke an incremental update needs
  // only its length, and joining a long document costs more than the update.
  private lastText: MarkdownText = '';
  private lastLength = 0;
  private toc: TocItem[] | null = null;
  // Where each entry of the outline stands, to put a heading typed in into its entry.
  private tocPlaces: TocPlaces | null = null;
  // The outline text of each heading node; a heading rendered otherwise is a new node or follows
  // a full render, which forgets them all.
  private headingTexts = new WeakMap<AstNode, string>();

  constructor(options: PreviewRendererOptions) {
    this.mount = options.mount;
    // The document's own style sheets apply inside this element alone (and its overlays' copies).
    const scope = documentScopeClass(options.scope);
    this.mount.classList.add(DOCUMENT_CLASS, scope);
    this.eventBus = options.eventBus;
    this.logger = options.logger;
    this.theme = options.theme;
    this.userSyntax = options.syntaxOptions ?? {};
    this.highlighter = options.highlighter ?? pageHighlighter;
    this.dialect = options.dialect;
    this.graphs = new GraphHydrator(this.mount, this.dialect.placeholders, scope);
    // The hydrator knows the engines before the options are built: they decide the remote hosts.
    this.graphs.setEngines(options.engines);
    this.transformer = new MarkdownTransformer({
      tables: this.dialect.tables,
      inlineParsers: options.inlineParsers,
      blockParsers: options.blockParsers,
      syntaxOptions: this.buildSyntaxOptions(),
      renderOptions: { sourceLineMap: true },
      documentScope: options.scope,
    });
    this.syncDarkFromTheme();
    this.offs.push(this.eventBus.on('theme:ld', () => this.onThemeChange()));
    this.listeners = [
      new CodeBlockListener(this.mount, (block) => this.codeSourceOf(block)),
      new ImagePreviewListener(this.mount),
      new FootnoteTooltipListener(this.mount),
    ];
  }

  /**
   * Renders a text, applying the changes incrementally when the session accepts them. With the
   * editor's documents before and after the changes, the new lines are the old ones with the
   * changed ranges read from the editor, and the text is not split again.
   */
  render(
    markdown: MarkdownText,
    changes?: readonly LineChange[] | null,
    docs?: ChangeDocs | null,
  ): RenderResult {
    // An edit applies to the whole mount: a render in parts is finished first.
    this.finishBuild();
    // The session's lines are edited in place below: what was being prepared is stale now.
    this.preparing.cancel();
    const lines = this.session.lines;
    const old =
      docs && changes && changes.length > 0 && lines.length > 0 && this.lastLength === docs.oldDoc.length
        ? spliceChangedLines(lines, changes, docs)
        : null;
    if (old) return this.update(markdown, lines, changes, old, docs!.newDoc.length);
    const text = textOf(markdown);
    return this.update(text, splitLines(text), changes);
  }

  private get lastMarkdown(): string {
    return textOf(this.lastText);
  }

  /**
   * Renders already split lines; falls back to a full render whenever the update is refused.
   * `oldLines`: the session's lines as they were, when `lines` is that list edited in place.
   */
  update(
    markdown: MarkdownText,
    lines: string[],
    changes?: readonly LineChange[] | null,
    oldLines?: LineView,
    length?: number,
  ): RenderResult {
    this.finishBuild();
    this.preparing.cancel();
    this.lastText = markdown;
    this.lastLength = length ?? textOf(markdown).length;
    if (this.session.blocks.length === 0) {
      this.logger.logD(LOG_FULL, 'no-cache');
      return this.renderFull(textOf(markdown));
    }
    this.logger.logD(LOG_INCREMENTAL, 'try', { hasChanges: !!changes && changes.length > 0 });
    const result = this.session.tryUpdate(
      this.mount,
      lines,
      this.transformer,
      this.logger,
      changes,
      oldLines,
    );
    if (!result.ok) {
      this.logger.logD(LOG_FULL, result.failReason ?? 'fallback');
      return this.renderFull(textOf(markdown));
    }
    this.lastAst = result.ast;
    // Footnote numbers shown in a heading's text may have moved.
    for (const node of this.session.outsideRefreshed) this.headingTexts.delete(node);
    if (this.session.headingsChanged || !this.patchToc(this.session.replacedHeadings)) this.forgetToc();
    this.logger.logD(LOG_INCREMENTAL, 'done', { changedStartLines: result.changedStartLines });
    // Only what the update took out and put in can hold drawings and placeholders that changed.
    this.graphs.noteDrawings(this.session.removedElements);
    this.graphs.hydrate(this.theme.getTheme().isDark, this.session.addedElements);
    return this.result(true, result.changedStartLines);
  }

  /** Renders the whole text, keeping the elements whose HTML did not change. */
  renderFull(markdown: string): RenderResult {
    // What a render in parts has mounted so far is only reused as any other child would be.
    this.cancelBuild();
    const { lines, tree, renderBlock } = this.parseFull(markdown);
    const store = storeOf(tree) as ParserStore | undefined;
    const inline =
      store && inlineRenderingOf(this.transformer.registry, this.transformer.createRenderContext(store));
    const { blocks, elements } = this.session;
    const synced = syncDomFull(this.mount, tree, renderBlock, blocks, elements, inline);
    // Only what the render took out and put in can hold drawings and placeholders that changed:
    // a mount of thousands of typeset formulas took a walk over all of them for each.
    this.graphs.noteDrawings(synced.removed);
    return this.adoptFull(lines, tree, synced, synced.added);
  }

  /**
   * Renders a long text (or one of many table cells) into an empty mount in parts, the blocks of its first lines at once (from
   * a parse of those lines, put right once the whole is parsed) and the rest in idle slices, so
   * the top of the preview shows while the rest is built. `done`
   * gets, once every block is planned, what mounts the last ones and answers the result (or
   * throws what the build threw). The mount ends as `renderFull` leaves it. Anything else is
   * rendered at once, within `done`.
   */
  renderInParts(markdown: string, done: (finish: () => RenderResult) => void): void {
    if (
      (markdown.length < PARTED_RENDER_CHARS && !hasManyBars(markdown)) ||
      this.session.blocks.length > 0 ||
      this.mount.firstElementChild !== null
    ) {
      done(() => this.renderFull(markdown));
      return;
    }
    this.cancelBuild();
    const steps = this.partSteps(markdown, done);
    this.finishBuilding = this.drainOf(this.building, steps);
    // The first lines follow in slices that wait for no pause in the keys; the rest in idle slices.
    const first = steps.next();
    if (!first.done) this.building.start(steps, first.value);
  }

  // What runs the steps left of STEPS at once, out of IDLE's slices.
  private drainOf(idle: IdleSteps, steps: Iterator<unknown>): () => void {
    return () => {
      idle.cancel();
      this.draining = true;
      try {
        for (let step = steps.next(); !step.done; step = steps.next());
      } finally {
        this.draining = false;
      }
    };
  }

  /** Whether a render in parts is still parsing or mounting blocks, its far notes included. */
  get isBuilding(): boolean {
    return this.finishBuilding !== null || this.finishNotes !== null;
  }

  /** Calls FN once nothing of a render in parts is left to build (at once when nothing is). */
  whenBuilt(fn: () => void): void {
    if (this.isBuilding) this.builtCalls.push(fn);
    else fn();
  }

  private settled(): void {
    if (!this.isBuilding) for (const fn of this.builtCalls.splice(0)) fn();
  }

  /** Parses and mounts at once what a render in parts has left; nothing when none runs. */
  finishBuild(): void {
    this.finishBuilding?.();
    this.finishNotes?.();
  }

  // The steps of a render in parts: the first lines' blocks from a parse of those lines alone,
  // mounted in the first step; the parse, a few top-level blocks a step; the first lines' blocks
  // of the whole parse put in place of those that differ, in one step; the rest planned a block a
  // step and mounted at the end, within `done`. The steps run nothing else in between: edits wait
  // for `done`.
  private *partSteps(
    markdown: string,
    done: (finish: () => RenderResult) => void,
  ): Generator<void | typeof SHOWN_NEXT> {
    let finish: () => RenderResult;
    try {
      markBuild('start');
      this.beforeFullParse(markdown);
      this.graphs.noteDrawings();
      const head = yield* this.mountHead(markdown);
      markBuild('head');
      yield;
      const lines = splitLines(markdown);
      const parsing = this.transformer.parseSteps(markdown, PARSE_STEP);
      let parsed = parsing.next();
      for (; !parsed.done; parsed = parsing.next()) yield;
      const tree = parsed.value;
      markBuild('parse');
      const renderBlock = this.afterFullParse(tree);
      // A long notes list is rendered and read a few notes a step; its block is planned empty.
      // Past the first lines its notes follow the first view: nothing there shows them sooner.
      const far = this.farNotes(tree);
      const notes = far ? null : yield* this.lastBlockInParts(tree);
      markBuild('notes');
      const empty = notes ?? far;
      // The head's elements whose HTML the whole parse gives again stay.
      const steps = planFullSteps(
        this.mount,
        tree,
        empty ? (node) => (node === empty.node ? empty.shell : renderBlock(node)) : renderBlock,
        head.blocks,
        head.elements,
      );
      const plan: PlannedBlock[] = [];
      // Not a for-of: leaving one would close the steps.
      for (let next = steps.next(); !next.done; next = steps.next()) {
        plan.push(next.value);
        if (next.value.block.endLine >= FIRST_PART_LINES) break;
      }
      // The blocks are rendered and read in one task and put in the page in the next: a block
      // of 100,000 links took half a second to read in, and its layout in the frame after that
      // task a second more, with the page answering nothing in between.
      yield;
      const held = plan.map((p) => holdChildren(p.element));
      reorderMount(
        this.mount,
        plan.map((p) => p.element),
        head.elements,
      );
      const shown = plan.length;
      // A block of 200,000 inline nodes took over a second to style and lay out in one frame:
      // it went in with its first ones and takes the rest in parts after the first view.
      const long = held.filter((h) => h !== null);
      markBuild('first lines');
      yield;
      for (let next = steps.next(); !next.done; next = steps.next()) {
        plan.push(next.value);
        yield;
      }
      const rest = plan.slice(shown);
      // A long table further down takes its rows in parts after the first view too.
      for (const p of rest) {
        const rows = p.element.localName === 'table' ? holdRows(p.element) : null;
        if (rows) long.push(rows);
      }
      markBuild('plan');
      // A long notes list is one block: its items wait outside it and follow in parts too.
      const last = rest[rest.length - 1];
      const list = last && partedRenderingOf(this.transformer, last.block.node)?.listOf(last.element);
      const built = notes && this.takeBuiltParts(plan, notes, last);
      const items = built ?? (list ? Array.from(list.childNodes) : []);
      list?.replaceChildren();
      const restElements = rest.map((p) => p.element);
      // Where the preview keeps far blocks out of the layout, the rest is never laid out while it
      // is built: it is laid out where the view comes to it. So are a long list's items.
      if (offscreenBlocksOf(this.mount)) {
        markOffscreen(restElements);
        markOffscreen(items);
      }
      yield* this.mountInParts(this.mount, restElements);
      if (list) yield* this.mountInParts(list, items);
      markBuild('mount');
      finish = () => {
        const elements = plan.map((p) => p.element);
        const synced = applyPlan(this.mount, plan, elements);
        const following = far !== null || long.length > 0;
        const result = this.adoptFull(lines, tree, synced, undefined, notes, !following);
        markBuild('finish');
        if (following) this.startFollowing(tree, far?.node ?? null, long);
        return result;
      };
    } catch (error) {
      // The caller hears of it as of a render that threw.
      finish = () => {
        throw error;
      };
    }
    this.finishBuilding = null;
    done(finish);
    this.settled();
  }

  // The tree's last block, when it is rendered in parts and stands past the blocks of the first
  // lines (the last block shown before it ends past them), and its HTML without its parts.
  private farNotes(tree: AstNode): { node: AstNode; shell: string } | null {
    const children = tree.children ?? [];
    const node = children[children.length - 1];
    const parts = partedRenderingOf(this.transformer, node);
    if (!node || !parts) return null;
    let end = tree.length;
    for (let i = children.length - 2; i >= 0; i--) {
      const child = children[i];
      if (!isHiddenNode(child)) return end >= FIRST_PART_LINES ? { node, shell: parts.join([]) } : null;
      end -= child.length > 0 ? child.length : 0;
    }
    return null;
  }

  // What follows the first view of a render in parts in idle slices: the held inline nodes of
  // LONG blocks go in, then the far notes NODE (when there are) are read into elements and
  // mounted; the session then takes them as the block's parts.
  private startFollowing(tree: AstNode, node: AstNode | null, long: HeldChildren[]): void {
    this.held = long;
    const steps = this.followingSteps(tree, node, long);
    this.finishNotes = this.drainOf(this.notesBuilding, steps);
    const first = steps.next();
    if (!first.done) this.notesBuilding.start(steps, first.value);
  }

  private *followingSteps(tree: AstNode, node: AstNode | null, long: HeldChildren[]): Generator<void> {
    try {
      for (const { element, nodes, part } of long) {
        yield;
        // Each part lays out all the block holds by then: parts of even size, none growing.
        const most = part ?? INLINE_PART_NODES;
        const size = Math.ceil(nodes.length / Math.ceil(nodes.length / most));
        yield* this.mountInParts(element, nodes, element.lastChild, size);
      }
      this.held = [];
      if (node) yield* this.notesSteps(tree, node);
      else this.preparing.start(this.session.prepare(this.transformer));
    } finally {
      this.finishNotes = null;
      this.settled();
    }
  }

  private *notesSteps(tree: AstNode, node: AstNode): Generator<void> {
    try {
      const built = yield* this.lastBlockInParts(tree);
      const { blocks, elements } = this.session;
      const k = blocks.length - 1;
      if (this.session.ast !== tree || blocks[k]?.node !== node || elements.length !== blocks.length) return;
      const parts = partedRenderingOf(this.transformer, node);
      const list = built && parts?.listOf(elements[k]);
      let added: Element[];
      if (built && parts && list) {
        if (offscreenBlocksOf(this.mount)) markOffscreen(built.nodes);
        // The empty list's own white space goes: the parts bring theirs.
        list.replaceChildren();
        yield* this.mountInParts(list, built.nodes);
        blocks[k] = withRenderedHtml(blocks[k], built.stripped);
        this.session.adoptParts(built, parts);
        added = built.nodes.filter((n): n is Element => n.nodeType === 1);
      } else {
        // A note that does not read back as written: the block is read in whole.
        const html = this.blockRenderer(tree)(node);
        const fresh = parseSingleRootHtml(this.mount.ownerDocument, html);
        if (!fresh) return;
        elements[k].replaceWith(fresh);
        elements[k] = fresh;
        blocks[k] = withRenderedHtml(blocks[k], stripDataHash(html));
        added = [fresh];
      }
      this.graphs.hydrate(this.theme.getTheme().isDark, added);
      this.holdLongList();
      offscreenBlocksOf(this.mount)?.listFilled();
      this.preparing.start(this.session.prepare(this.transformer));
    } finally {
      this.finishNotes = null;
      this.settled();
    }
  }

  // The parts of the tree's last block rendered and read a few a step, when it is rendered in parts.
  private *lastBlockInParts(tree: AstNode): Generator<void, PartsBuilt | null, void> {
    const node = tree.children?.[tree.children.length - 1];
    const parts = partedRenderingOf(this.transformer, node);
    const store = storeOf(tree) as ParserStore | undefined;
    const items = store && parts?.parts(store);
    if (!node || !parts || !items) return null;
    const ctx = this.transformer.createRenderContext(store!);
    return yield* partsBuiltInSteps(this.mount.ownerDocument, node, parts, items, ctx);
  }

  // The planned block of the parts built ahead takes the whole block's HTML as its record. Its
  // list's nodes: what is left to mount when the block is LAST; put in at once when it was
  // mounted with the first lines.
  private takeBuiltParts(
    plan: PlannedBlock[],
    notes: PartsBuilt,
    last: PlannedBlock | undefined,
  ): Node[] | null {
    const at = plan.findIndex((p) => p.block.node === notes.node);
    if (at < 0) return null;
    plan[at] = { ...plan[at], block: withRenderedHtml(plan[at].block, notes.stripped) };
    if (plan[at].element === last?.element) return notes.nodes;
    const list = partedRenderingOf(this.transformer, notes.node)?.listOf(plan[at].element);
    if (offscreenBlocksOf(this.mount)) markOffscreen(notes.nodes);
    list?.replaceChildren(fragmentOf(this.mount.ownerDocument, notes.nodes));
    return null;
  }

  // Puts NODES into PARENT before BEFORE (null: at its end) a part a step: parts of EVEN nodes
  // each, or else parts that start small and grow while they stay cheap. Laid out at once, a
  // long mount held the page for seconds; each part is laid out within its step, so an idle
  // slice takes no more than one.
  private *mountInParts(
    parent: Element,
    nodes: readonly Node[],
    before: Node | null = null,
    even?: number,
  ): Generator<void> {
    const doc = parent.ownerDocument;
    let size = even ?? MOUNT_PART_FIRST;
    for (let at = 0; at < nodes.length;) {
      const end = Math.min(nodes.length, at + size);
      const part = fragmentOf(doc, nodes, at, end);
      at = end;
      const start = performance.now();
      parent.insertBefore(part, before);
      // Finishing at once (an edit came) lays out once at the end.
      if (!this.draining) void (parent as HTMLElement).offsetHeight;
      // Each part costs a layout of much of the mount besides its own elements: parts grow while
      // they stay cheap and shrink only when one took far too long.
      const spent = performance.now() - start;
      if (even === undefined && spent < MOUNT_PART_MS) size *= 2;
      else if (even === undefined && spent > 2 * MOUNT_PART_MS) size = Math.max(MOUNT_PART_FIRST, size >> 1);
      if (at < nodes.length) yield;
    }
  }

  // The blocks of the first lines, parsed on their own a few blocks a step, then rendered and
  // mounted a part a step. What lies further down (reference and note definitions, the end of a
  // block cut off) can change them: the whole parse replaces those that differ. The head's own
  // notes section is left out.
  private *mountHead(
    markdown: string,
  ): Generator<typeof SHOWN_NEXT, { blocks: MountedBlock[]; elements: Element[] }, void> {
    const head = markdown.slice(0, headEnd(markdown, FIRST_PART_LINES, HEAD_CHARS));
    const parsing = this.transformer.parseSteps(head, PARSE_STEP);
    let parsed = parsing.next();
    for (; !parsed.done; parsed = parsing.next()) yield SHOWN_NEXT;
    const tree = parsed.value;
    const render = this.blockRenderer(tree);
    const doc = this.mount.ownerDocument;
    const blocks: MountedBlock[] = [];
    const elements: Element[] = [];
    let from = 0;
    let size = HEAD_PART_FIRST;
    let start = performance.now();
    for (const planned of planFullSteps(this.mount, tree, render, [])) {
      if (planned.block.node.props?.synthesized === true) continue;
      blocks.push(planned.block);
      elements.push(planned.element);
      if (elements.length - from < size) continue;
      this.mount.append(fragmentOf(doc, elements, from));
      from = elements.length;
      // Each part is laid out within its step; finishing at once lays out once at the end.
      if (this.draining) continue;
      void (this.mount as HTMLElement).offsetHeight;
      // The next part takes as many blocks as fit the budget at this one's cost, at most twice as many.
      const spent = performance.now() - start;
      size = Math.max(1, Math.min(2 * size, Math.floor((size * HEAD_PART_MS) / Math.max(spent, 0.1))));
      yield SHOWN_NEXT;
      start = performance.now();
    }
    this.mount.append(fragmentOf(doc, elements, from));
    return { blocks, elements };
  }

  private cancelBuild(): void {
    // The elements of a long block are the session's and show its whole HTML: they keep it.
    for (const { element, nodes } of this.held.splice(0)) {
      const rest = nodes.filter((n) => n.parentNode === null);
      element.insertBefore(fragmentOf(element.ownerDocument, rest), element.lastChild);
    }
    this.building.cancel();
    this.finishBuilding = null;
    this.notesBuilding.cancel();
    this.finishNotes = null;
    this.settled();
  }

  // The first half of a full render: the lines and tree of the text, and how its blocks render.
  private parseFull(markdown: string): { lines: string[]; tree: AstNode; renderBlock: BlockRenderer } {
    this.beforeFullParse(markdown);
    const lines = splitLines(markdown);
    const tree = this.transformer.parse(markdown);
    return { lines, tree, renderBlock: this.afterFullParse(tree) };
  }

  private beforeFullParse(markdown: string): void {
    this.preparing.cancel();
    this.lastText = markdown;
    this.lastLength = markdown.length;
    this.syncDarkFromTheme();
  }

  // Takes the new tree; answers how its blocks render.
  private afterFullParse(tree: AstNode): BlockRenderer {
    this.lastAst = tree;
    this.forgetToc();
    this.headingTexts = new WeakMap();
    return this.blockRenderer(tree);
  }

  private blockRenderer(tree: AstNode): BlockRenderer {
    const store = storeOf(tree);
    const ctx = store ? this.transformer.createRenderContext(store as never) : null;
    return (node: AstNode) => (ctx ? this.transformer.renderBlockWithContext(node, ctx) : '');
  }

  // The second half: the session takes the mounted blocks, drawings load (in ADDED alone, when
  // given), and the first edit's work is prepared.
  // NOTES: the parts of the last block, as a render in parts mounted them.
  private adoptFull(
    lines: string[],
    tree: AstNode,
    synced: SyncResult,
    added?: readonly Element[],
    notes: PartsBuilt | null = null,
    prepare = true,
  ): RenderResult {
    this.session.adoptFullParse(lines, tree, synced.blocks, synced.elements);
    const parts = notes && partedRenderingOf(this.transformer, notes.node);
    if (parts) this.session.adoptParts(notes!, parts);
    this.logger.logD(LOG_FULL, 'done', {
      blockCount: synced.blocks.length,
      replacedCount: synced.replacedCount,
    });
    this.graphs.hydrate(this.theme.getTheme().isDark, added);
    if (prepare) this.preparing.start(this.session.prepare(this.transformer));
    return this.result(false, []);
  }

  /** Adds streamed text at the end of what was rendered so far. */
  append(text: string): RenderResult {
    if (text === '') {
      if (this.session.blocks.length === 0) return this.renderFull('');
      return this.result(true, []);
    }
    const oldText = this.lastMarkdown;
    const oldLines = this.session.lines.length > 0 ? this.session.lines : splitLines(oldText);
    const newText = oldText + text;
    const newLines = appendLines(oldLines, oldText, text);
    const change: LineChange = {
      fromA: oldLines.length,
      toA: oldLines.length,
      fromB: oldLines.length,
      toB: newLines.length,
      deletedLines: 0,
      insertedLines: newLines.length - oldLines.length,
      isFullDocument: false,
    };
    return this.update(newText, newLines, [change]);
  }

  /** Takes new engines; a mounted preview is rebuilt with the new placeholder hosts. */
  setEngines(engines: PreviewEngines | undefined): void {
    this.finishBuild();
    this.graphs.setEngines(engines);
    this.transformer.registry.setOptions(this.engineSyntax());
    if (this.session.blocks.length > 0) {
      this.session.reset();
      this.renderFull(this.lastMarkdown);
    }
  }

  /** The mounted blocks in DOM order. */
  getMountedBlocks(): MountedBlock[] {
    return this.session.blocks;
  }

  // Headings parsed again in the places of others of their kind and level: each one's entry
  // takes its text and id, and the rest of the outline stays. False when it must be built again.
  private patchToc(pairs: readonly [AstNode, AstNode][]): boolean {
    if (pairs.length === 0 || !this.toc) return true;
    const store = storeOf(this.lastAst);
    const places = this.tocPlaces;
    if (!store || !places) return false;
    const ctx = this.transformer.createRenderContext(store as never);
    let toc = this.toc;
    for (const [before, after] of pairs) {
      const item = places.items.get(before);
      if (!item) return false;
      const fresh = { ...tocItemOf(after, ctx, this.headingTexts), children: item.children };
      if (fresh.text === item.text && fresh.id === item.id && fresh.level === item.level) {
        places.note(after, item);
        continue;
      }
      const next = places.replace(toc, item, fresh);
      if (!next) return false;
      places.note(after, fresh);
      toc = next;
    }
    this.toc = toc;
    return true;
  }

  private forgetToc(): void {
    this.toc = null;
    this.tocPlaces = null;
  }

  /** The outline of the last rendered tree; built again only after a heading changed. */
  getToc(): TocItem[] {
    const store = storeOf(this.lastAst);
    if (!this.lastAst || !store) return [];
    if (!this.toc) {
      // The outline reads only the top-level headings, which the session keeps for its tree.
      const children =
        this.session.ast === this.lastAst ? [...this.session.topHeadings()] : this.lastAst.children;
      const headings: AstNode = { type: 'root', length: 0, children };
      const made: [AstNode, TocItem][] = [];
      this.toc = buildTocTree(
        headings,
        this.transformer.createRenderContext(store as never),
        this.headingTexts,
        (node, item) => made.push([node, item]),
      );
      const places = new TocPlaces(this.toc);
      for (const [node, item] of made) places.note(node, item);
      this.tocPlaces = places;
    }
    return this.toc;
  }

  /** The source text between the fences of the code block an element of the preview shows, or null. */
  codeSourceOf(block: Element): string | null {
    let top: Element | null = block;
    while (top && top.parentElement !== this.mount) top = top.parentElement;
    const node = top ? this.session.blocks[this.session.elements.indexOf(top)]?.node : undefined;
    return node ? codeSourceIn(node, block, this.dialect.code) : null;
  }

  /** The mount element. */
  getMount(): HTMLElement {
    return this.mount;
  }

  /** Draws the diagrams and charts of a copy of the mount for an export in the light palette. */
  drawForExport(copy: HTMLElement): Promise<void> {
    return this.graphs.drawForExport(copy);
  }

  /** The parser store of the last rendered tree, or null. */
  getStore(): unknown {
    return (this.lastAst?.props?.store as unknown) ?? null;
  }

  /** Forgets the mounted state so that the next render is a full one. */
  resetSession(): void {
    this.cancelBuild();
    this.preparing.cancel();
    this.session.reset();
    this.forgetToc();
  }

  /** Stops listening, forgets the rendered state and releases hydration and interactions. */
  destroy(): void {
    this.destroyed = true;
    this.cancelBuild();
    this.preparing.cancel();
    for (const off of this.offs.splice(0)) off();
    this.lastAst = null;
    this.lastText = '';
    this.lastLength = 0;
    this.forgetToc();
    this.session.reset();
    this.graphs.destroy();
    for (const l of this.listeners) l.destroy();
  }

  /** Loads the code highlighter; null when it is loaded. */
  loadHighlighter(): Promise<void> | null {
    return this.highlighter.ready ? null : this.highlighter.load();
  }

  // Code rendered before the highlighter was loaded is rendered again, whole, once it is.
  private refreshUncoloured(): void {
    if (!this.highlighter.takeMissed() || this.refreshWhenHighlighted) return;
    this.refreshWhenHighlighted = true;
    this.highlighter.load().then(
      () => {
        this.refreshWhenHighlighted = false;
        if (!this.destroyed) this.eventBus.emit('preview:force-refresh', {});
      },
      (error: unknown) => {
        this.refreshWhenHighlighted = false;
        this.logger.logE('code highlighter failed to load:', error);
      },
    );
  }

  private result(partial: boolean, changedStartLines: number[]): RenderResult {
    this.refreshUncoloured();
    this.holdLongList();
    let html: string | undefined;
    const session = this.session;
    const mount = this.mount;
    // Far notes still being mounted are the whole preview's too.
    const whole = () => this.finishNotes?.();
    return {
      get html() {
        if (html === undefined) whole();
        html ??= session.composeHtml(mount);
        return html;
      },
      ast: this.lastAst,
      blocks: session.blocks,
      partial,
      changedStartLines,
    };
  }

  // The list of the last block rendered in parts (the notes) keeps its far items out of the
  // layout where the preview keeps far blocks out.
  private holdLongList(): void {
    const offscreen = offscreenBlocksOf(this.mount);
    if (!offscreen) return;
    const { blocks, elements } = this.session;
    const k = blocks.length - 1;
    const element = k >= 0 ? elements[k] : undefined;
    const list = element && partedRenderingOf(this.transformer, blocks[k].node)?.listOf(element);
    offscreen.holdList(list ?? null);
  }

  private onThemeChange(): void {
    this.syncDarkFromTheme();
    const isDark = this.transformer.isDark;
    rethemeRemoteImages(this.mount, isDark, this.dialect.remoteImages(this.transformer.registry));
    this.graphs.retheme(isDark);
  }

  private syncDarkFromTheme(): void {
    this.transformer.isDark = this.theme.getTheme().isDark;
  }

  private hosts(): EngineHosts {
    const user = (key: string, field: string) => (this.userSyntax[key] as ParserOptions | undefined)?.[field];
    const host = (kind: 'math' | 'mermaid' | 'echarts', key: string, field: string) => {
      const given = user(key, field);
      if (given !== undefined) return given as string | false;
      return this.graphs.has(kind) ? false : undefined;
    };
    return {
      math: host('math', 'math_block', 'apiHost'),
      mermaid: host('mermaid', 'code', 'mermaidApiHost'),
      echarts: host('echarts', 'code', 'echartsApiHost'),
    };
  }

  private engineSyntax(): SyntaxOptions {
    const h = this.hosts();
    return {
      math_block: { apiHost: h.math },
      code: { mermaidApiHost: h.mermaid, echartsApiHost: h.echarts },
    };
  }

  private buildSyntaxOptions(): SyntaxOptions {
    const user = this.userSyntax;
    const entry = (key: string) => (user[key] || {}) as ParserOptions;
    const h = this.hosts();
    const withHost = (record: ParserOptions, field: string, value: string | false | undefined) =>
      value === undefined ? record : { ...record, [field]: value };
    return {
      ...user,
      math_block: withHost({ ...entry('math_block') }, 'apiHost', h.math),
      atx_heading: { slug: true, ...entry('atx_heading') },
      code: withHost(
        withHost(
          { enhanced: true, highlightJs: this.highlighter.highlight, ...entry('code') },
          'mermaidApiHost',
          h.mermaid,
        ),
        'echartsApiHost',
        h.echarts,
      ),
    };
  }
}

/** The stages of a render in parts, in order, as its marks name them after `BUILD_MARK`. */
export const BUILD_STAGES = [
  'start',
  'head',
  'parse',
  'notes',
  'first lines',
  'plan',
  'mount',
  'finish',
] as const;

// Only the marks of the latest build are kept: a session opens document after document.
function markBuild(stage: (typeof BUILD_STAGES)[number]): void {
  if (typeof performance.mark !== 'function') return;
  if (stage === 'start') for (const name of BUILD_STAGES) performance.clearMarks(buildMarkOf(name));
  performance.mark(buildMarkOf(stage));
}

// The stage's place leads its name: marks in the same millisecond come in any order.
function buildMarkOf(stage: (typeof BUILD_STAGES)[number]): string {
  return `${BUILD_MARK}${BUILD_STAGES.indexOf(stage)} ${stage}`;
}

/** The lines of a text after a piece is appended, without splitting the old text again. */
export function appendLines(oldLines: readonly string[], oldText: string, piece: string): string[] {
  if (piece.includes('\r') || oldText.endsWith('\r')) return splitLines(oldText + piece);
  if (oldText.endsWith('\n')) return [...oldLines, ...splitLines(piece)];
  const last = oldLines[oldLines.length - 1] ?? '';
  return [...oldLines.slice(0, -1), ...splitLines(last + piece)];
}

// A block of the first lines (or a long table's body) and the children it still takes, and how
// many of them one part mounts when that is not the most inline nodes.
interface HeldChildren {
  element: Element;
  nodes: Node[];
  part?: number;
}

// The children of EL past its first MOUNT_PART_FIRST and before its last, taken out, when it
// has over LONG_BLOCK_NODES and is not in the page; null otherwise. They go back before that
// last child: each part appended at the end of a paragraph of links cost WebKitGTK a layout of
// seconds to half a minute, one put before its last child a layout of the paragraph. A table
// keeps the rows of its first part the same way, when it has over two parts' cells.
function holdChildren(el: Element): HeldChildren | null {
  // One the page shows already stays as it is.
  if (el.isConnected) return null;
  if (el.localName === 'table') return holdRows(el);
  const count = el.childNodes.length;
  if (count <= LONG_BLOCK_NODES) return null;
  const children = Array.from(el.childNodes);
  el.replaceChildren(fragmentOf(el.ownerDocument, children, 0, MOUNT_PART_FIRST), children[count - 1]);
  return { element: el, nodes: children.slice(MOUNT_PART_FIRST, count - 1) };
}

function holdRows(table: Element): HeldChildren | null {
  const body = childNamed(table, 'tbody');
  const rows = body?.childElementCount ?? 0;
  const first = childNamed(childNamed(table, 'thead') ?? body, 'tr');
  const part = Math.max(1, Math.floor(TABLE_PART_CELLS / Math.max(1, first?.childElementCount ?? 1)));
  if (!body || rows <= 2 * part) return null;
  // A row's nodes: the row and the line break after it.
  const nodes = Math.ceil((part * body.childNodes.length) / rows);
  const children = Array.from(body.childNodes);
  const count = children.length;
  body.replaceChildren(fragmentOf(body.ownerDocument, children, 0, nodes), children[count - 1]);
  return { element: body, nodes: children.slice(nodes, count - 1), part: nodes };
}

function childNamed(el: Element | null | undefined, name: string): Element | null {
  for (let child = el?.firstElementChild; child; child = child.nextElementSibling) {
    if (child.localName === name) return child;
  }
  return null;
}

// Whether TEXT has more than PARTED_TABLE_BARS cell bars.
function hasManyBars(text: string): boolean {
  let count = 0;
  for (let at = text.indexOf('|'); at >= 0; at = text.indexOf('|', at + 1)) {
    if (++count > PARTED_TABLE_BARS) return true;
  }
  return false;
}

// NODES from FROM up to TO in one fragment, a node a call: a long list is more than a spread call
// may pass as arguments.
function fragmentOf(doc: Document, nodes: readonly Node[], from = 0, to = nodes.length): DocumentFragment {
  const part = doc.createDocumentFragment();
  for (let at = from; at < to; at++) part.appendChild(nodes[at]);
  return part;
}

// Where the first LINES lines of a text end, their last line break included, and at most MOST
// units in.
function headEnd(text: string, lines: number, most: number): number {
  let at = 0;
  for (let n = 0; n < lines && at < text.length; n++) {
    const next = text.indexOf('\n', at);
    if (next < 0 || next >= most) return Math.min(text.length, most);
    at = next + 1;
  }
  return at;
}
