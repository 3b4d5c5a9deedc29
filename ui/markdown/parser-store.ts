import type { AstNode } from './ast';
import type { BlockParseContext } from './parser';

/** A function run over the finished tree; it may return a replacement root. */
export type Finalizer = (root: AstNode, ctx: BlockParseContext) => AstNode | void | undefined;

/**
 * A finalizer's work in steps that each look at about `step` top-level blocks (Infinity: one
 * step); the steps' value is what the finalizer returns.
 */
export type FinalizerSteps = (
  root: AstNode,
  ctx: BlockParseContext,
  step: number,
) => Generator<void, AstNode | void | undefined, void>;

/** Prefix of the store keys of link reference definitions. */
export const REF_PREFIX = 'ref_';

/** The per-parse key/value store that parsers fill and renderers read, plus named finalizers. */
export class ParserStore {
  private readonly entries = new Map<string, unknown>();
  private readonly finalizers = new Map<string, Finalizer>();
  private readonly steppedFinalizers = new Map<string, FinalizerSteps>();

  /**
   * Stores a finalizer, and the same work in steps when it has them; a second one under the same
   * name keeps the first one's place.
   */
  registerFinalizer(name: string, finalizer: Finalizer, steps?: FinalizerSteps): void {
    this.finalizers.set(name, finalizer);
    if (steps) this.steppedFinalizers.set(name, steps);
    else this.steppedFinalizers.delete(name);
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

  /** `finalize` in steps: those of a finalizer that has steps look at about STEP top-level blocks each. */
  *finalizeSteps(root: AstNode, ctx: BlockParseContext, step: number): Generator<void, AstNode, void> {
    let current = root;
    for (const [name, finalizer] of this.finalizers) {
      const steps = this.steppedFinalizers.get(name);
      const replaced = steps ? yield* steps(current, ctx, step) : finalizer(current, ctx);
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
