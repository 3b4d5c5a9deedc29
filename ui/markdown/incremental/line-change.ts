/** One edited range: 1-based lines of the old and the new text. */
export interface LineChange {
  fromA: number;
  toA: number;
  fromB: number;
  toB: number;
  deletedLines: number;
  insertedLines: number;
  isFullDocument: boolean;
}

/** Lines by index: a plain list, or the view of a list as it was before an edit. */
export interface LineView {
  readonly length: number;
  at(index: number): string | undefined;
}
