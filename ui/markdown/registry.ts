import type { BlockParser, InlineParser, RenderOptions, SyntaxOptions } from './parser';
import { CORE_TABLES } from './tables';

/**
 * One row of a parser table: the priority and a factory, so every registry owns its parsers.
 * The factory gets the registry being built, for parsers that use another parser of the same
 * registry (inline math reads the math block parser's options).
 */
export interface ParserRow<P> {
  /**
   * Higher is asked first at a line. The core's rows are spaced apart so that a dialect row can
   * stand between two of them without renumbering (a footnote definition just above the link
   * reference definition whose bracket it shares); paragraph and text take any line and sit at 0.
   */
  priority: number;
  create: (registry: ParserRegistry) => P;
  /**
   * Block rows: the parser's `canOpenAt` at a line reads no line after the next, which lets
   * lazy-continuation trials go on from the last one (see the README). Leave it out when unsure:
   * that only makes those trials parse in full.
   */
  localOpening?: boolean;
}

/** A table of parsers of one kind. */
export type ParserTable =
  | { kind: 'inline'; rows: readonly ParserRow<InlineParser>[] }
  | { kind: 'block'; rows: readonly ParserRow<BlockParser>[] };

/** A registered parser and its priority. */
export interface RegistryEntry<P> {
  parser: P;
  priority: number;
}

/** Message of the error raised for a parser without a type. */
export const PARSER_TYPE_REQUIRED = 'parser required type parameter';

function register<P extends { type: string }>(
  list: RegistryEntry<P>[],
  byType: Map<string, P>,
  parser: P,
  priority: number,
): void {
  if (!parser || typeof parser.type !== 'string' || parser.type === '')
    throw new TypeError(PARSER_TYPE_REQUIRED);
  const at = list.findIndex((entry) => entry.parser.type === parser.type);
  if (at >= 0) list[at] = { parser, priority };
  else list.push({ parser, priority });
  // Array.prototype.sort is stable, so equal priorities keep their order.
  list.sort((a, b) => b.priority - a.priority);
  byType.clear();
  for (const entry of list) if (!byType.has(entry.parser.type)) byType.set(entry.parser.type, entry.parser);
}

/** The inline and block parsers of one transformer, each list sorted by priority, high first. */
export class ParserRegistry {
  private readonly inline: RegistryEntry<InlineParser>[] = [];
  private readonly block: RegistryEntry<BlockParser>[] = [];
  // Renderers are looked up by type for every node; keep that a map look-up.
  private readonly inlineByType = new Map<string, InlineParser>();
  private readonly blockByType = new Map<string, BlockParser>();
  // Classes, not objects: a parser of such a class handed in through the options opens locally too.
  private readonly localOpeners = new Set<unknown>();
  // Lookup tables the engines derive from the parsers: an incremental update makes several
  // engines per keystroke, and building the tables cost more than the parse of a paragraph.
  private readonly derivedTables = new Map<string, { inputs: readonly unknown[]; value: unknown }>();

  /** Registers every table in order (the core's two by default), each table's rows in ascending priority. */
  constructor(tables: readonly ParserTable[] = CORE_TABLES) {
    for (const table of tables) {
      const rows = [...table.rows].sort((a, b) => a.priority - b.priority);
      for (const row of rows) {
        if (table.kind === 'inline') {
          this.registerInlineParser((row as ParserRow<InlineParser>).create(this), row.priority);
          continue;
        }
        const parser = (row as ParserRow<BlockParser>).create(this);
        if (row.localOpening) this.localOpeners.add(parser.constructor);
        this.registerBlockParser(parser, row.priority);
      }
    }
  }

  /** Every registered block parser comes from a class whose table row says it opens locally. */
  blockOpenersAreLocal(): boolean {
    return this.block.every((entry) => this.localOpeners.has(entry.parser.constructor));
  }

  /** Adds an inline parser, replacing one of the same type where it stands. */
  registerInlineParser(parser: InlineParser, priority: number): void {
    register(this.inline, this.inlineByType, parser, priority);
  }

  /** Adds a block parser, replacing one of the same type where it stands. */
  registerBlockParser(parser: BlockParser, priority: number): void {
    register(this.block, this.blockByType, parser, priority);
  }

  /** The inline parsers in the order the engine tries them. */
  getInlineParsers(): InlineParser[] {
    return this.inline.map((entry) => entry.parser);
  }

  /** The block parsers in the order the engine tries them. */
  getBlockParsers(): BlockParser[] {
    return this.block.map((entry) => entry.parser);
  }

  /** The inline entries with their priorities. */
  getInlineEntries(): readonly RegistryEntry<InlineParser>[] {
    return this.inline;
  }

  /** The block entries with their priorities. */
  getBlockEntries(): readonly RegistryEntry<BlockParser>[] {
    return this.block;
  }

  /** The first inline parser of a type. */
  getInlineParser(type: string): InlineParser | undefined {
    return this.inlineByType.get(type);
  }

  /** The first block parser of a type. */
  getBlockParser(type: string): BlockParser | undefined {
    return this.blockByType.get(type);
  }

  /**
   * A value built from the parsers, kept while each parser's `fields` (everything the build
   * reads of it) give the same values in the same order. Checked at every engine's
   * construction, so the check itself allocates nothing.
   */
  derived<P, T>(
    name: string,
    items: readonly P[],
    fields: readonly ((item: P) => unknown)[],
    build: () => T,
  ): T {
    const known = this.derivedTables.get(name);
    if (known && sameFields(known.inputs, items, fields)) return known.value as T;
    const inputs: unknown[] = [];
    for (const item of items) for (const field of fields) inputs.push(field(item));
    const value = build();
    this.derivedTables.set(name, { inputs, value });
    return value;
  }

  /** Clears the options of every registered parser. */
  clearParserOptions(): void {
    for (const entry of this.inline) entry.parser.clearOptions();
    for (const entry of this.block) entry.parser.clearOptions();
  }

  /** Hands each parser its entry (inline by type, block by syntax key); absent entries are skipped. */
  setOptions(syntaxOptions: SyntaxOptions): void {
    for (const entry of this.inline) {
      const options = syntaxOptions[entry.parser.type];
      if (options) entry.parser.setOptions(options);
    }
    for (const entry of this.block) {
      const options = syntaxOptions[entry.parser.syntaxKey];
      if (options) entry.parser.setOptions(options);
    }
  }

  /** Merges render options into every block parser. */
  setRenderOptions(renderOptions: RenderOptions = {}): void {
    for (const entry of this.block) entry.parser.setOptions(renderOptions);
  }
}

function sameFields<P>(
  inputs: readonly unknown[],
  items: readonly P[],
  fields: readonly ((item: P) => unknown)[],
): boolean {
  if (inputs.length !== items.length * fields.length) return false;
  let k = 0;
  for (const item of items) for (const field of fields) if (inputs[k++] !== field(item)) return false;
  return true;
}
