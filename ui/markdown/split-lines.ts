/** Cuts a text into lines the one way the engine and the preview do: CR LF and lone CR end lines too. */
export function splitLines(text: unknown): string[] {
  let value = String(text ?? '');
  value = value.replace(/\r\n/g, '\n').replace(/\r/g, '\n');
  if (!value.endsWith('\n')) value += '\n';
  const lines = value.split('\n');
  lines.pop();
  return lines;
}
