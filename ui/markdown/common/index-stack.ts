/**
 * A stack of text indexes in a typed array. A plain array pushed past some 16k entries leaves
 * the young heap and costs ten times as much per entry in V8, which made thousands of nested
 * "[" grow faster than their count; this one keeps its store and only doubles it.
 */
export class IndexStack {
  private store = new Int32Array(64);
  private top = 0;

  /** The number of indexes held. */
  get size(): number {
    return this.top;
  }

  /** Puts an index on top. */
  push(index: number): void {
    if (this.top === this.store.length) {
      const grown = new Int32Array(this.store.length * 2);
      grown.set(this.store);
      this.store = grown;
    }
    this.store[this.top++] = index;
  }

  /** Takes the top index off; the stack must not be empty. */
  pop(): number {
    return this.store[--this.top];
  }

  /** The index at a position counted from the bottom. */
  at(position: number): number {
    return this.store[position];
  }

  /** Drops every index above the given size, for a caller that shares the stack with nested ones. */
  truncate(size: number): void {
    if (size < this.top) this.top = size;
  }
}
