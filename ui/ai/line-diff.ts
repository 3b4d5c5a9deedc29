// The line difference between the text sent to the AI and its answer, as hunks positioned in the
// document after the answer has been written over the text.

/** Where a proposed change stands. */
export type HunkStatus = 'pending' | 'accepted' | 'rejected';

/** One proposed change: old lines replaced by new ones at `from`..`to` of the written document. */
export interface Hunk {
  id: string;
  status: HunkStatus;
  original: string;
  result: string;
  from: number;
  to: number;
}

/** One step of the line difference. */
export interface DiffOp {
  kind: 'equal' | 'add' | 'del';
  text: string;
}

/**
 * The largest comparison table filled (cells of 2 or 4 bytes), for the part between the lines both
 * texts share at their ends. Above it that part becomes one hunk: a whole-document rewrite would
 * otherwise need gigabytes.
 */
export const MAX_TABLE_CELLS = 32_000_000;

/** The lines of a text, each but the last with its line break; the empty text has none. */
export function linesWithBreaks(text: string): string[] {
  if (text === '') return [];
  const lines: string[] = [];
  let start = 0;
  for (let end = text.indexOf('\n'); end !== -1; end = text.indexOf('\n', start)) {
    lines.push(text.slice(start, end + 1));
    start = end + 1;
  }
  lines.push(text.slice(start));
  return lines;
}

// Lines as numbers, equal lines the same number, so the table compares integers.
function lineIds(a: string[], b: string[]): [Int32Array, Int32Array] {
  const ids = new Map<string, number>();
  const idsOf = (lines: string[]) =>
    Int32Array.from(lines, (line) => {
      let id = ids.get(line);
      if (id === undefined) ids.set(line, (id = ids.size));
      return id;
    });
  return [idsOf(a), idsOf(b)];
}

function push(ops: DiffOp[], kind: DiffOp['kind'], lines: string[]): void {
  if (lines.length === 0) return;
  const last = ops.at(-1);
  const text = lines.join('');
  if (last?.kind === kind) last.text += text;
  else ops.push({ kind, text });
}

/** The longest-common-subsequence difference of two texts line by line, runs merged, in reading order. */
export function lcsDiff(oldText: string, newText: string): DiffOp[] {
  const a = linesWithBreaks(oldText);
  const b = linesWithBreaks(newText);
  const [x, y] = lineIds(a, b);
  // Lines common to both ends are matched by any alignment, so only the middle between them goes
  // through the table: a few changed lines of a long document stay a few hunks.
  let n = a.length;
  let m = b.length;
  while (n > 0 && m > 0 && x[n - 1] === y[m - 1]) {
    n--;
    m--;
  }
  let start = 0;
  while (start < n && start < m && x[start] === y[start]) start++;
  const ops: DiffOp[] = [];
  push(ops, 'equal', a.slice(0, start));
  if ((n - start + 1) * (m - start + 1) > MAX_TABLE_CELLS) {
    push(ops, 'del', a.slice(start, n));
    push(ops, 'add', b.slice(start, m));
  } else {
    const middle = walkBack(a.slice(start, n), b.slice(start, m), x.subarray(start, n), y.subarray(start, m));
    for (const op of middle) push(ops, op.kind, [op.text]);
  }
  push(ops, 'equal', a.slice(n));
  return ops;
}

// Fills the table of common-subsequence lengths of the two line lists and walks it back from the
// end; on a tie an addition is taken, so deletions read before the additions of one change.
function walkBack(a: string[], b: string[], x: Int32Array, y: Int32Array): DiffOp[] {
  const n = a.length;
  const m = b.length;
  const width = m + 1;
  const cells = (n + 1) * width;
  const table = Math.min(n, m) < 0xffff ? new Uint16Array(cells) : new Uint32Array(cells);
  for (let i = 1; i <= n; i++) {
    const above = (i - 1) * width;
    const row = above + width;
    const xi = x[i - 1];
    let left = 0;
    for (let j = 1; j <= m; j++) {
      const up = table[above + j]!;
      left = xi === y[j - 1] ? table[above + j - 1]! + 1 : up > left ? up : left;
      table[row + j] = left;
    }
  }
  const steps: DiffOp[] = [];
  let i = n;
  let j = m;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && x[i - 1] === y[j - 1]) {
      steps.push({ kind: 'equal', text: a[--i]! });
      j--;
    } else if (j > 0 && (i === 0 || table[i * width + j - 1]! >= table[(i - 1) * width + j]!)) {
      steps.push({ kind: 'add', text: b[--j]! });
    } else {
      steps.push({ kind: 'del', text: a[--i]! });
    }
  }
  return steps.reverse();
}

/** The pending hunks of replacing `oldText` by `newText`, written at `start`, in document order. */
export function buildDiffHunks(oldText: string, newText: string, start: number): Hunk[] {
  const hunks: Hunk[] = [];
  let position = start;
  let open: { from: number; original: string; result: string } | null = null;
  const close = () => {
    if (open && (open.original || open.result)) {
      const { from, original, result } = open;
      hunks.push({
        id: String(hunks.length),
        status: 'pending',
        original,
        result,
        from,
        to: from + result.length,
      });
    }
    open = null;
  };
  for (const op of lcsDiff(oldText, newText)) {
    if (op.kind === 'equal') {
      close();
      position += op.text.length;
      continue;
    }
    open ??= { from: position, original: '', result: '' };
    if (op.kind === 'add') {
      open.result += op.text;
      position += op.text.length;
    } else {
      open.original += op.text;
    }
  }
  close();
  return hunks;
}

/** Whether any hunk still waits for the user's decision. */
export function hasPendingHunks(hunks: readonly Hunk[]): boolean {
  return hunks.some((hunk) => hunk.status === 'pending');
}
