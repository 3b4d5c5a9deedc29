import type { AstNode } from './ast';
import type { BlockParseContext } from './parser';

/** A function run over the finished tree; it may return a replacement root. */
export type Finalizer = (root: AstNode, ctx: BlockParseContext) => AstNode | void | undefined;

/** Prefix of the store keys of link reference definitions. */
export const REF_PREFIX = 'ref_';

/** The per-parse key/value store that parsers fill and renderers read, plus named finalizers. */
export class ParserStore {
  private readonly entries = new Map<string, unknown>();
  private readonly finalizers = new Map<string, Finalizer>();

  /** Stores a finalizer; a second one under the same name keeps the first one's place. */
  registerFinalizer(name: string, finalizer: Finalizer): void {
    this.finalizers.set(name, finalizer);
  }

  /** Runs the finalizers in order; a returned node becomes the root for the following ones. */
  finalize(root: AstNode, ctx: BlockParseContext): AstNode {
    let current = root;
    for (const finalizer of this.finalizers.values()) {
      const replaced = finalizer(current, ctx);
      if (replaced) current = replaced;
    }
    return current;
  }

  /** Whether an entry exists under exactly this key. */
  has(key: string): boolean {
    return this.entries.has(key);
  }

  /** The value under the key, or undefined. */
  get<T = unknown>(key: string): T | undefined {
    return this.entries.get(key) as T | undefined;
  }

  /** Adds or replaces an entry. */
  set(key: string, value: unknown): void {
    this.entries.set(key, value);
  }

  /** Removes an entry; true when there was one. */
  delete(key: string): boolean {
    return this.entries.delete(key);
  }

  /** Removes every entry; finalizers stay. */
  clear(): void {
    this.entries.clear();
  }

  /** The live entry map, in insertion order. */
  getAll(): Map<string, unknown> {
    return this.entries;
  }

  /** The live finalizer map, in insertion order. */
  getAllFinalizers(): Map<string, Finalizer> {
    return this.finalizers;
  }
}
