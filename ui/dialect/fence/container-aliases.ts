/** Short names of the generic box kinds. */
export const containerAliases: ReadonlyMap<string, string> = new Map([
  ['im', 'important'],
  ['i', 'info'],
  ['w', 'warning'],
  ['d', 'danger'],
  ['n', 'note'],
  ['r', 'right'],
  ['c', 'center'],
  ['l', 'left'],
  ['j', 'justify'],
  ['t', 'tip'],
]);

/** The box kind a header word names: its alias, else the word itself, lower-cased. */
export function resolveContainerKind(word: string): string {
  const lower = word.toLowerCase();
  return containerAliases.get(lower) ?? lower;
}
