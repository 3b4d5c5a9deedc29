import { describe, expect, it } from 'vitest';
import type { AstNode } from '../ast';
import { BlockParser } from '../parser';
import { MarkdownTransformer } from '../transformer';
import type { ParserTable } from '../registry';
import { seededRandom } from './random';

// Containers that take lazy lines, and what may follow them: plain text most of the time,
// then lines that look ahead or behind (tables, underlines, definitions, fences, lists).
const PREFIXES = ['', '', '', '', '> ', '> ', '>> ', '> > ', '>', '- ', '  ', '    ', '1. ', '> - '];
const BODIES = [
  'b',
  'b',
  'text',
  'a | b',
  '--|--',
  '|-|',
  '---',
  '===',
  '-',
  '=',
  '[a]: /u',
  '[a]:',
  "[a]: /u 'x",
  "/u 'x",
  "y'",
  '```',
  '~~~',
  '$$',
  '$$ x $$',
  '<div>',
  '<a href="x">',
  '# h',
  '* * *',
  '2) x',
  '- ',
  '\tb',
  '      b',
  '',
];

function randomDocument(next: () => number): string {
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)];
  const lines: string[] = [];
  const count = 2 + Math.floor(next() * 25);
  for (let i = 0; i < count; i++) lines.push(next() < 0.1 ? '' : pick(PREFIXES) + pick(BODIES));
  return lines.join('\n');
}

// Nested containers that take lazy lines, the markers a later line may repeat, and what may
// follow: mostly lazy text, then lines that turn the paragraph into something else or open
// something once a marker is stripped (underlines, delimiter rows, definitions over lines).
const NESTED_OPENERS = [
  '> > ',
  '> > > ',
  '>> ',
  '> - ',
  '> 1. ',
  '> * ',
  '- > ',
  '  - > ',
  '1. > ',
  '- - ',
  '- > - ',
  '> - > ',
  '> [!NOTE]\n> ',
  '> [!NOTE]\n> > ',
  '> > [!TIP]\n> > ',
  '> [!WARNING] x\n> - ',
  '-\n  ',
  '> -\n>   ',
  '- -\n    ',
  '-\n  > ',
];
const NESTED_MARKERS = ['', '', '', '', '> ', '> > ', '>', '> >', '>   ', '  ', '    ', '> - ', '- '];
const NESTED_BODIES = [
  ...BODIES,
  '|---|',
  '[foo',
  'bar]: /url',
  '[^1]: note',
  ':::',
  '::: tip',
  '[!NOTE]',
  '> b',
  'b  ',
];

function randomNestedDocument(next: () => number): string {
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)];
  const blocks: string[] = [];
  const count = 1 + Math.floor(next() * 3);
  for (let b = 0; b < count; b++) {
    const lines = [pick(NESTED_OPENERS) + pick(NESTED_BODIES)];
    const length = Math.floor(next() * 25);
    for (let i = 0; i < length; i++) {
      const r = next();
      if (r < 0.04) lines.push('');
      else if (r < 0.5) lines.push('b');
      else lines.push(pick(NESTED_MARKERS) + pick(NESTED_BODIES));
    }
    blocks.push(lines.join('\n'));
  }
  return blocks.join(next() < 0.5 ? '\n' : '\n\n');
}

/** Never opens; registered, it makes every trial parse in full, as the lazy test is written. */
class NeverOpens extends BlockParser {
  constructor() {
    super('never_opens', true);
  }

  override canOpenAt(): boolean {
    return false;
  }
}

function shape(nodes: readonly AstNode[] | undefined): unknown {
  return (nodes ?? []).map((node) => [node.type, node.length, node.value, shape(node.children)]);
}

function picture(transformer: MarkdownTransformer, text: string): unknown {
  const root = transformer.parse(text);
  return { tree: shape(root.children), html: transformer.render(root) };
}

/**
 * The lazy-continuation checks for one registry: its trial shortcuts give the trees of trials
 * parsed in full. The engine runs them with the core, the dialect with the whole registry.
 */
export function describeLazyContinuation(name: string, tables: readonly ParserTable[]): void {
  describe(`lazy continuation with the ${name} registry`, () => {
    const fast = new MarkdownTransformer({ tables });
    const full = new MarkdownTransformer({ tables, blockParsers: { 1: new NeverOpens() } });

    it('gives the trees of trials parsed in full, on random documents', () => {
      for (let seed = 1; seed <= 1500; seed++) {
        const text = randomDocument(seededRandom(seed));
        expect({ seed, text, ...(picture(fast, text) as object) }).toEqual({
          seed,
          text,
          ...(picture(full, text) as object),
        });
      }
    });

    it('gives the trees of trials parsed in full, on random documents of nested containers', () => {
      for (let seed = 1; seed <= 2000; seed++) {
        const text = randomNestedDocument(seededRandom(seed));
        expect({ seed, text, ...(picture(fast, text) as object) }).toEqual({
          seed,
          text,
          ...(picture(full, text) as object),
        });
      }
    });

    it.each([
      ['a line that makes the last quoted line a table header', '> a\n> b | c\n--|--'],
      ['a title closed by a lazy line turns the paragraph into a definition', "> [a]: /u 'x\nb\nc'\nd"],
      ['an underline inside a list item', '- a\n  b\nc\n==='],
      ['a lazy line after a long quoted paragraph', '> a\n' + 'b\n'.repeat(50) + '> ---\nc'],
      ['a fence opened by a quoted line', '> a\nb\n> ```\nc'],
    ])('%s', (_case, text) => {
      expect(picture(fast, text)).toEqual(picture(full, text));
    });

    // Lazy lines under a container inside another: the outer container's test parses the inner
    // one again at every line, and the inner one goes on from where the last test left it.
    it.each([
      ['an underline after lazy lines in a nested quote', '> > a\nb\n===\nc'],
      ['an underline after lazy lines in a list in a list', '- - a\nb\nc\n===\nd'],
      ['an underline under a quote in a list', '- > a\nb\n===\nc'],
      ['a thematic break after lazy lines in a list in a quote', '> - a\nb\n---\nc'],
      ['a quoted thematic break after a long run of lazy lines', '> > a\n' + 'b\n'.repeat(60) + '> > ---\nc'],
      ['a delimiter row under a nested quoted line', '> > a\n> > b | c\n|---|\nd'],
      ['a delimiter row under a quoted line of a list item', '> - a\n> b | c\n--|--\ny\nz'],
      ['a delimiter row after a long run in a list in a quote', '> - a\n' + 'b\n'.repeat(60) + '|-|\nc'],
      ['a delimiter row under a quote in a list', '- > a | b\n|-|\nc'],
      ['a label closed by a lazy line in a nested quote', '> > [foo\nbar]: /url\nc'],
      ['a label closed by a lazy line in a list in a quote', '> - [foo\nbar]: /url\nc\nd'],
      ['a title closed by a lazy line in a nested quote', "> > [a]: /u 'x\ny'\nz"],
      ['a label in item content closed later', '> - a\n>   x\n>   [foo\n>   b\ny\n>   bar]: /u\nz\nw'],
      ['a label after a blank item line', '> - a\n>\n>   [foo\n>   b\ny\n>   bar]: /u\nz'],
      ['a footnote definition under a nested quote', '> > a\n[^1]: x\nb'],
      ['a container fence under a nested quote', '> > a\n::: tip\nb\n:::\nc'],
      ['a math fence under a list in a quote', '> - a\n$$\nb\n$$\nc'],
      ['a code fence under a nested quote', '> > a\nb\n```\nc'],
      ['indented lazy lines in a nested quote', '> > a\n    b\n\tc\nd'],
      ['an indented lazy line in a list in a quote', '> - a\n      b\nc'],
      ['a nested quote ended by a blank quoted line, then indented code', '> > a\n> >\n    b\nc'],
      ['an alert in a quote ended by a blank quoted line', '> > [!NOTE]\n> > a\n> >\n    b\nc'],
      ['a lone ">" between lazy lines', '> > a\nb\n>\n> > c\nd\ne'],
      ['a blank item line then lazy lines', '> - a\n>   - b\n>\n>   c\nd\ne'],
      ['a quote in an alert', '> [!NOTE]\n> > a\nb\nc'],
      ['an alert in a quote, ended by a quoted break', '> > [!TIP]\n> > a\nb\n> > ---\nc'],
      ['an alert in a list', '- > [!NOTE]\n  > a\nb\nc'],
      ['lazy lines past the nesting cap', '> '.repeat(40) + 'a\n' + 'b\n'.repeat(5)],
      ['lists in quotes up to the nesting cap', '> - '.repeat(20) + 'a\nb\nc'],
    ])('%s', (_case, text) => {
      expect(picture(fast, text)).toEqual(picture(full, text));
    });
  });
}
