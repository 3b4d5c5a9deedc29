import type { EditorState } from '@codemirror/state';
import type { SearchQuery } from '@codemirror/search';

/** Number of the match at the selection (0 when none holds it) and the number of matches. */
export interface MatchCount {
  index: number;
  total: number;
}

/** Text of the count when nothing matches. */
export const NO_RESULTS = '无结果';
/** Word after the total when the selection is on no match. */
export const MATCHES_WORD = '处';

/** Counts the query's matches over the whole document and finds the one holding the selection start. */
export function countMatches(view: { state: EditorState }, query: SearchQuery): MatchCount {
  if (!query.valid || query.search === '') return { index: 0, total: 0 };
  const head = view.state.selection.main.from;
  const cursor = query.getCursor(view.state);
  let total = 0;
  let index = 0;
  for (let step = cursor.next(); !step.done; step = cursor.next()) {
    total++;
    // Both ends count; of two adjacent matches the later one wins.
    if (step.value.from <= head && head <= step.value.to) index = total;
  }
  return { index, total };
}

/** "无结果", «N 处» or «i/N». */
export function formatMatchCount(index: number, total: number): string {
  if (total === 0) return NO_RESULTS;
  return index === 0 ? `${total} ${MATCHES_WORD}` : `${index}/${total}`;
}
