/** Cuts a text into lines the one way the engine and the preview do: CR LF and lone CR end lines too. */
export function splitLines(text: unknown): string[] {
  let value = String(text ?? '');
  if (value.includes('\r')) value = value.replace(/\r\n/g, '\n').replace(/\r/g, '\n');
  // Split as it stands: appending the missing last line feed copied the whole document first.
  const lines = value.split('\n');
  if (value.endsWith('\n')) lines.pop();
  return lines;
}
