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
