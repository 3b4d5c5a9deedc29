import { createNode, type AstNode } from './ast';
import { lexEmphasisParts } from './emphasis';
import { MAX_INLINE_NESTING } from './limits';
import type { InlineParseContext, InlineParser, LexPart, ParseResult } from './parser';
import type { ParserStore } from './parser-store';
import type { ParserRegistry } from './registry';
import { TextParser } from './inline/text';
import {
  InlineReuse,
  reparseWith,
  REUSE_MIN_CHARS,
  safeCodes,
  UNKNOWN_REACH,
  type ReuseEngine,
  type ReusePlan,
} from './inline-reuse';

const TEXT = 'text';
const LEX_KEY = 'emphasis:lex';
const NODES_KEY = 'inline:nodes';
const BACKSLASH = 0x5c;
// Bits of the candidate mask: the groups the engine looks parsers up in.
const ANY = 1;
const STRONG = 2;
const WEAK = 4;

/**
 * The parsers of one group by the character they are asked at, priority order kept. A parser
 * that declares no characters is asked everywhere, so every list holds it.
 */
class DispatchTable {
  private readonly ascii: InlineParser[][] = [];
  private readonly other = new Map<number, InlineParser[]>();
  readonly anywhere: InlineParser[];

  constructor(parsers: readonly InlineParser[]) {
    this.anywhere = parsers.filter((p) => p.openingChars() === undefined);
    const codes = new Set<number>();
    for (const parser of parsers) for (const ch of parser.openingChars() ?? '') codes.add(ch.charCodeAt(0));
    const listFor = (code: number): InlineParser[] =>
      parsers.filter((p) => {
        const chars = p.openingChars();
        return chars === undefined || chars.includes(String.fromCharCode(code));
      });
    for (let code = 0; code < 128; code++) this.ascii.push(codes.has(code) ? listFor(code) : this.anywhere);
    for (const code of codes) if (code >= 128) this.other.set(code, listFor(code));
  }

  at(text: string, index: number): readonly InlineParser[] {
    const code = text.charCodeAt(index);
    if (code < 128) return this.ascii[code];
    return this.other.get(code) ?? this.anywhere;
  }

  has(code: number): boolean {
    if (code < 128) return this.ascii[code].length > 0;
    // Texts outside ASCII ask at every character: answer without a look-up when nothing opens there.
    if (this.other.size === 0) return this.anywhere.length > 0;
    return (this.other.get(code) ?? this.anywhere).length > 0;
  }
}

/** The engine's lookup tables over a parser list: the same for every engine of one registry. */
function inlineTables(parsers: readonly InlineParser[]) {
  const openers = parsers.filter((p) => p.type !== TEXT);
  const openersByChar = new DispatchTable(openers);
  const strongByChar = new DispatchTable(openers.filter((p) => p.strongBreak));
  const weakByChar = new DispatchTable(openers.filter((p) => !p.strongBreak));
  const candidateMask = new Uint8Array(128);
  const openAnywhere = new Uint8Array(WEAK + 1);
  const groups: [number, DispatchTable][] = [
    [ANY, openersByChar],
    [STRONG, strongByChar],
    [WEAK, weakByChar],
  ];
  for (const [bit, table] of groups) {
    if (table.anywhere.length > 0) openAnywhere[bit] = 1;
    for (let code = 0; code < 128; code++) if (table.has(code)) candidateMask[code] |= bit;
  }
  candidateMask[BACKSLASH] |= ANY | STRONG | WEAK;
  // Parsers asked everywhere may read anything: no text of theirs is parsed again in part.
  const safe = openAnywhere[ANY]
    ? new Uint8Array(128)
    : safeCodes((code) => openersByChar.at(String.fromCharCode(code), 0));
  return { openersByChar, strongByChar, weakByChar, candidateMask, openAnywhere, safe };
}

// What the dispatch tables read of each parser.
const INLINE_TABLE_FIELDS: readonly ((p: InlineParser) => unknown)[] = [
  (p) => p,
  (p) => p.type,
  (p) => p.strongBreak,
  (p) => p.openingChars(),
];

// What decides whether a kept node is what a parse takes again: the parsers and their options.
const REUSE_FIELDS: readonly ((p: InlineParser) => unknown)[] = [(p) => p, (p) => p.getOptions()];

/** Turns one text into inline nodes by asking the registry's inline parsers at each position. */
export class InlineParseEngine implements ReuseEngine {
  readonly ctx: InlineParseContext;
  private readonly parsers: InlineParser[];
  private readonly textParser: InlineParser | undefined;
  // The core text parser when it is the one registered (not a subclass, which may parse otherwise):
  // its nodes are taken without a result object.
  private readonly plainText: TextParser | undefined;
  private readonly openersByChar: DispatchTable;
  private readonly strongByChar: DispatchTable;
  private readonly weakByChar: DispatchTable;
  // Per ASCII code, the groups (ANY, STRONG, WEAK bits) with a parser that may open there.
  private readonly candidateMask: Uint8Array;
  // Per group bit, a parser of that group may open at any character (none declared its own).
  private readonly openAnywhere: Uint8Array;
  // Per ASCII code, whether a text of such characters may be parsed again in part (safeCodes).
  private readonly safe: Uint8Array;
  private depth = 0;
  // Per-text results, one map per nesting depth: past the cap a nested parse gives other nodes,
  // so a text lexed at two depths must not share its entry. Emptied by every outermost parse.
  private readonly textCaches = new Map<number, Map<string, Map<string, unknown>>>();
  // Per depth, the first text given a scratch map there and its map, kept out of textCaches:
  // most outermost parses ask for one text's map per depth, which a map of texts made cost a
  // second map and a hash of the whole text. Null once another text was asked for there: the
  // entry has moved into textCaches, so no text is compared with it again (a compare of two
  // long texts at each question would grow with their length).
  private readonly firstTexts: (string | null | undefined)[] = [];
  private readonly firstCaches: (Map<string, unknown> | undefined)[] = [];
  // The nodes of each text parsed below the cap, with the levels of nested parses it took.
  private readonly results = new Map<string, { nodes: AstNode[]; height: number }>();
  // Per depth, the list a parse at that depth gathers its nodes in (see parseUncached).
  private readonly gathered: AstNode[][] = [];
  // The deepest level any parse reached since the current one began.
  private deepest = 0;
  // Where the last parseRun stopped.
  private parsedUpTo = 0;
  // The long texts the registry's engines parsed last, kept while its parsers stay the same.
  private readonly reuse: InlineReuse;

  /** One engine serves one parse and shares its store with the block engine. */
  constructor(
    readonly registry: ParserRegistry,
    readonly store: ParserStore,
  ) {
    this.parsers = registry.getInlineParsers();
    this.textParser = registry.getInlineParser(TEXT);
    this.plainText =
      this.textParser?.constructor === TextParser ? (this.textParser as TextParser) : undefined;
    const parsers = this.parsers;
    const tables = registry.derived('inline-dispatch', parsers, INLINE_TABLE_FIELDS, () =>
      inlineTables(parsers),
    );
    this.openersByChar = tables.openersByChar;
    this.strongByChar = tables.strongByChar;
    this.weakByChar = tables.weakByChar;
    this.candidateMask = tables.candidateMask;
    this.openAnywhere = tables.openAnywhere;
    this.reuse = registry.derived('inline-reuse', parsers, REUSE_FIELDS, () => new InlineReuse());
    this.safe = tables.safe;
    const ctx: Omit<InlineParseContext, 'depth'> = {
      store,
      parseInline: (text) => this.parse(text),
      canStrongBreak: (text, index, strongBreak = true) => this.canStrongBreak(text, index, strongBreak),
      canOpenInlineAt: (text, index) => this.canOpenInlineAt(text, index),
      parseInlineAt: (text, index, strongBreak) => this.parseInlineAt(text, index, strongBreak),
      nextInlineCandidate: (text, from, strongBreak) => this.nextInlineCandidate(text, from, strongBreak),
      nextTextStop: (text, from) => this.nextTextStop(text, from),
      getEmphasisLexParts: (text) => this.getEmphasisLexParts(text),
      getTextCache: (text) => this.getTextCache(text),
    };
    Object.defineProperty(ctx, 'depth', { get: () => this.depth, enumerable: true });
    this.ctx = ctx as InlineParseContext;
  }

  /** Some parser of this strongBreak (text excepted) can open at index. */
  canStrongBreak(text: string, index: number, strongBreak = true): boolean {
    const list = (strongBreak ? this.strongByChar : this.weakByChar).at(text, index);
    // Index loops: these run at every candidate, often before the code is optimized, where an
    // array iterator is an object made per call.
    for (let k = 0; k < list.length; k++) if (list[k].canOpenAt(text, index, this.ctx)) return true;
    return false;
  }

  /** Some parser other than text can open at index. */
  canOpenInlineAt(text: string, index: number): boolean {
    const list = this.openersByChar.at(text, index);
    for (let k = 0; k < list.length; k++) if (list[k].canOpenAt(text, index, this.ctx)) return true;
    return false;
  }

  /** The first non-null result at index, text excluded. */
  parseInlineAt(text: string, index: number, strongBreak?: boolean): ParseResult | null {
    const table =
      strongBreak === undefined ? this.openersByChar : strongBreak ? this.strongByChar : this.weakByChar;
    const list = table.at(text, index);
    for (let k = 0; k < list.length; k++) {
      const parser = list[k];
      if (!parser.canOpenAt(text, index, this.ctx)) continue;
      const result = parser.parse(text, index, this.ctx);
      if (result && result.node && result.nextIndex > index) return result;
    }
    return null;
  }

  /** The first index at or after from where a backslash stands or a parser of the group may open. */
  nextInlineCandidate(text: string, from: number, strongBreak?: boolean): number {
    const bit = strongBreak === undefined ? ANY : strongBreak ? STRONG : WEAK;
    const length = text.length;
    if (this.openAnywhere[bit]) return Math.min(from, length);
    const mask = this.candidateMask;
    const table = bit === ANY ? this.openersByChar : bit === STRONG ? this.strongByChar : this.weakByChar;
    for (let k = from; k < length; k++) {
      const code = text.charCodeAt(k);
      if (code < 128 ? (mask[code] & bit) !== 0 : table.has(code)) return k;
    }
    return length;
  }

  /** The first index at or after from where a backslash stands or a parser other than text opens. */
  nextTextStop(text: string, from: number): number {
    // One loop here instead of two context calls per candidate in the text parser: most
    // candidates (a space before a letter) open nothing.
    const length = text.length;
    for (
      let k = this.nextInlineCandidate(text, from);
      k < length;
      k = this.nextInlineCandidate(text, k + 1)
    ) {
      if (text.charCodeAt(k) === BACKSLASH || this.canOpenInlineAt(text, k)) return k;
    }
    return length;
  }

  /** The inline nodes of a text. */
  parse(text: string): AstNode[] {
    if (this.depth === 0) {
      this.startOutermost();
      if (text.length < REUSE_MIN_CHARS) return this.parseUncached(text);
      // Only the core text parser's runs are known to the reuse's reach and line starts.
      const plan = this.plainText ? this.reuse.plan(text, this, this.isSafe) : null;
      const nodes = plan ? this.parseBy(text, plan) : this.parseUncached(text);
      // A text that took nodes of a kept one takes its place: the older text is not needed again.
      if (plan && (nodes[0] === plan.old[0] || nodes.at(-1) === plan.old.at(-1)))
        this.reuse.replace(plan.kept, text, nodes);
      else this.reuse.keep(text, nodes);
      return nodes;
    }
    if (this.depth >= MAX_INLINE_NESTING) {
      this.deepest = this.depth;
      return text === '' ? [] : [createNode(TEXT, text.length, text)];
    }
    // Links, references and their candidates parse the same texts again, at several depths;
    // without the memo nested brackets cost a parse per way of reaching them.
    const known = this.results.get(text);
    if (known && this.depth + known.height < MAX_INLINE_NESTING) {
      this.deepest = Math.max(this.deepest, this.depth + known.height);
      return [...known.nodes];
    }
    // Looked up without making the text's scratch map: most nested texts never need one.
    const capped = this.knownTextCache(text)?.get(NODES_KEY) as AstNode[] | undefined;
    if (capped) {
      this.deepest = MAX_INLINE_NESTING;
      return [...capped];
    }
    const outer = this.deepest;
    this.deepest = this.depth;
    const nodes = this.parseUncached(text);
    // A parse that never met the cap gives the same nodes at any depth that keeps it so;
    // one that met it holds only for its own depth.
    if (this.deepest < MAX_INLINE_NESTING)
      this.results.set(text, { nodes, height: this.deepest - this.depth });
    else this.getTextCache(text).set(NODES_KEY, nodes);
    this.deepest = Math.max(outer, this.deepest);
    return [...nodes];
  }

  /**
   * `parse` of an outermost text in steps: a step ends once the parse has moved past about STEP
   * more characters. The steps' value is the nodes, put into NODES; nothing else may use the
   * engine meanwhile.
   */
  *parseSteps(text: string, step: number, nodes: AstNode[] = []): Generator<void, AstNode[], void> {
    this.startOutermost();
    let count = 0;
    let index = 0;
    for (;;) {
      this.depth++;
      try {
        count = this.parseRun(text, index, index + step, nodes, count);
      } finally {
        this.depth--;
      }
      index = this.parsedUpTo;
      if (index >= text.length) break;
      yield;
    }
    nodes.length = count;
    this.reuse.keep(text, nodes);
    return nodes;
  }

  /**
   * `ReuseEngine`: where the reads of the outermost parse's NODE at INDEX end: those of the
   * parsers asked at INDEX and, for a text run, at each candidate inside it and where it stops.
   */
  reachOf(text: string, index: number, node: AstNode): number {
    let reach = this.reachAt(text, index, index + 1);
    if (node.type !== TEXT || reach === UNKNOWN_REACH) return reach;
    // A run's escapes and the stop at a backslash are left to a parse.
    const end = index + node.length;
    for (let k = index; k <= end; k++) if (text.charCodeAt(k) === BACKSLASH) return UNKNOWN_REACH;
    reach = Math.max(reach, end + 1);
    for (let k = this.nextInlineCandidate(text, index + 1); k <= end && k < text.length;) {
      reach = this.reachAt(text, k, reach);
      if (reach === UNKNOWN_REACH) return reach;
      k = this.nextInlineCandidate(text, k + 1);
    }
    return reach;
  }

  // REACH raised to the reach of every parser the engine asks at INDEX.
  private reachAt(text: string, index: number, reach: number): number {
    const list = this.openersByChar.at(text, index);
    for (let k = 0; k < list.length; k++) {
      const r = list[k].reach(text, index);
      if (r === undefined) return UNKNOWN_REACH;
      if (r > reach) reach = r;
    }
    return reach;
  }

  // Whether a character is safe for the reuse by line starts (see `safeCodes`).
  private readonly isSafe = (code: number): boolean =>
    code < 128 ? this.safe[code] === 1 : !this.openersByChar.has(code);

  // The nodes of an outermost text parsed again around what changed, as PLAN keeps the rest.
  private parseBy(text: string, plan: ReusePlan): AstNode[] {
    this.depth++;
    try {
      return reparseWith(text, plan, (index, until, nodes, count) => ({
        count: this.parseRun(text, index, until, nodes, count),
        end: this.parsedUpTo,
      }));
    } finally {
      this.depth--;
    }
  }

  // An outermost parse begins: what the last one remembered of its texts goes.
  private startOutermost(): void {
    // Clearing builds a new table even for an empty map: most texts leave both empty.
    if (this.textCaches.size > 0) this.textCaches.clear();
    // Emptied in place: every paragraph's parse begins here, and new lists were two per parse.
    if (this.firstTexts.length > 0) {
      this.firstTexts.length = 0;
      this.firstCaches.length = 0;
    }
    if (this.results.size > 0) this.results.clear();
    this.deepest = 0;
  }

  private parseUncached(text: string): AstNode[] {
    this.depth++;
    try {
      // Gathered in a list kept for this depth and copied out at their count: a list pushed
      // from empty keeps room for seventeen, and the tree holds it for as long as it lives.
      const nodes = (this.gathered[this.depth] ??= []);
      return nodes.slice(0, this.parseRun(text, 0, text.length, nodes, 0));
    } finally {
      this.depth--;
    }
  }

  // Puts the nodes of TEXT from INDEX on into NODES from COUNT until the text ends or a node
  // ends at or past UNTIL; gives the new count and leaves where it stopped in parsedUpTo (the
  // text's length when no parser took the text further).
  private parseRun(text: string, index: number, until: number, nodes: AstNode[], count: number): number {
    const plainText = this.plainText;
    while (index < text.length && index < until) {
      const opened = this.parseInlineAt(text, index);
      if (!opened && plainText) {
        // A text node is never empty here: it spans at least the character at index.
        const node = plainText.parseNode(text, index, this.ctx);
        if (!node) break;
        nodes[count++] = node;
        index += node.length;
        continue;
      }
      const result = opened ?? this.textParser?.parse(text, index, this.ctx);
      if (!result || !result.node) break;
      nodes[count++] = result.node;
      index = result.nextIndex > index ? result.nextIndex : index + 1;
    }
    this.parsedUpTo = index < until ? text.length : index;
    return count;
  }

  /** The emphasis lex parts of a text, computed once per text. */
  getEmphasisLexParts(text: string): LexPart[] {
    const cache = this.getTextCache(text);
    let parts = cache.get(LEX_KEY) as LexPart[] | undefined;
    if (!parts) {
      parts = lexEmphasisParts(text, this.ctx);
      cache.set(LEX_KEY, parts);
    }
    return parts;
  }

  /** The scratch map of a text at the current depth. */
  getTextCache(text: string): Map<string, unknown> {
    const known = this.knownTextCache(text);
    if (known) return known;
    const cache = new Map<string, unknown>();
    const depth = this.depth;
    if (this.firstTexts[depth] === undefined) {
      this.firstTexts[depth] = text;
      this.firstCaches[depth] = cache;
      return cache;
    }
    this.textsAt(depth).set(text, cache);
    return cache;
  }

  // The scratch map of a text at the current depth, if it has one.
  private knownTextCache(text: string): Map<string, unknown> | undefined {
    const depth = this.depth;
    const first = this.firstTexts[depth];
    if (first === undefined) return undefined;
    if (first !== null) {
      if (first === text) return this.firstCaches[depth];
      this.textsAt(depth).set(first, this.firstCaches[depth]!);
      this.firstTexts[depth] = null;
      this.firstCaches[depth] = undefined;
    }
    return this.textCaches.get(depth)?.get(text);
  }

  private textsAt(depth: number): Map<string, Map<string, unknown>> {
    let byText = this.textCaches.get(depth);
    if (!byText) {
      byText = new Map();
      this.textCaches.set(depth, byText);
    }
    return byText;
  }
}
