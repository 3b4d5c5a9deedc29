// Random Markdown documents for the editor grammar's tests: the common blocks, nested HTML and the
// dialect's own constructs, each numbered so that no two blocks repeat.

const BLOCKS: ((i: number) => string)[] = [
  (i) => `Some *prose* with \`code\` and a [link](https://example.com/${i}), line ${i}.\nA second line.`,
  (i) => `## Section ${i}`,
  (i) => `- item ${i}\n- item ${i} with _emphasis_\n  continued`,
  (i) => `1. one ${i}\n2. two\n\n   loose`,
  (i) => `| a | b |\n|---|---|\n| ${i} | two |`,
  (i) => '```js title="t' + i + '" :line\nconst v' + i + ' = 1;\n```',
  (i) => `    indented code ${i}`,
  (i) => `> quoted ${i}\n> > deeper`,
  (i) => `<div class="x${i}">\n<span>html</span> <!-- note -->\n</div>`,
  (i) => `Inline <b title="${i}">tag</b> and &amp; entity.`,
  (i) => `$$\nx^${i}\n$$`,
  (i) => `%%%\nhidden ${i}\n%%%`,
  (i) => `[^n${i}]: The note ${i} ==marked== and !!secret!! [[page ${i}]]`,
  (i) => `::: tip k="${i}"\ninside\n:::`,
  (i) => `Setext ${i}\n---`,
  () => '***',
];

/** Snippets an edit types; some open or close constructs that change everything after them. */
export const TYPED = [
  'x',
  ' ',
  '\n',
  '\n\n',
  '# ',
  '- ',
  '> ',
  '```',
  '~~~',
  '    ',
  '|',
  '<div>',
  '$$',
  '%%%',
  '*',
  '[',
  '](',
];

/** A document of `blocks` random blocks separated by blank lines. */
export function randomMarkdown(next: () => number, blocks: number): string {
  const out: string[] = [];
  for (let i = 0; i < blocks; i++) out.push(BLOCKS[Math.floor(next() * BLOCKS.length)]!(i));
  return out.join('\n\n') + '\n';
}
