/** The text as splitLines reads it: CR LF and lone CR made line feeds. */
export function normalizeLineEnds(text: unknown): string {
  const value = String(text ?? '');
  return value.includes('\r') ? value.replace(/\r\n/g, '\n').replace(/\r/g, '\n') : value;
}

/** Cuts a text into lines the one way the engine and the preview do: CR LF and lone CR end lines too. */
export function splitLines(text: unknown): string[] {
  return splitNormalizedLines(normalizeLineEnds(text));
}

/** splitLines of a text that normalizeLineEnds already gave: its search for CR is not made again. */
export function splitNormalizedLines(value: string): string[] {
  // Split as it stands: appending the missing last line feed copied the whole document first.
  const lines = value.split('\n');
  if (value.endsWith('\n')) lines.pop();
  return lines;
}
