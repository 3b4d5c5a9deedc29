import { describe, expect, it } from 'vitest';
import { CORE_TABLES, MarkdownTransformer } from '../index';

function render(markdown: string): string {
  const transformer = new MarkdownTransformer({ tables: CORE_TABLES });
  return transformer.render(transformer.parse(markdown));
}

const row = (tag: string, ...cells: string[]): string =>
  `<tr>\n${cells.map((c) => `<${tag}>${c}</${tag}>`).join('\n')}\n</tr>`;

describe('tables', () => {
  it('aligns header and body cells', () => {
    expect(render('a | b\n:-- | --:\n1 | 2\n3 | 4')).toBe(
      '<table>\n<thead>\n<tr>\n<th align="left">a</th>\n<th align="right">b</th>\n</tr>\n</thead>\n' +
        '<tbody>\n<tr>\n<td align="left">1</td>\n<td align="right">2</td>\n</tr>\n' +
        '<tr>\n<td align="left">3</td>\n<td align="right">4</td>\n</tr>\n</tbody>\n</table>\n',
    );
  });

  it.each([
    ['cell count differs from the header', 'a | b\n---'],
    ['header without a pipe', 'a\n---|---'],
    ['blank inside a delimiter cell', 'a | b\n- - | ---'],
    ['lone colon', 'a | b\n: | ---'],
  ])('no table when the %s', (_, markdown) => {
    expect(render(markdown)).not.toContain('<table>');
  });

  it.each([
    ['one column with a leading pipe', '| a\n---', ['<thead>', row('th', 'a'), '</thead>']],
    [
      'extra cells dropped, missing ones added',
      'a | b\n--|--\n1|2|3\n4',
      ['<tbody>', row('td', '1', '2'), row('td', '4', ''), '</tbody>'],
    ],
    ['row without pipes', 'a | b\n--|--\nplain text', ['<tbody>', row('td', 'plain text', ''), '</tbody>']],
    [
      'escaped pipe in code',
      'a | b\n--|--\n`x\\|y` | z',
      ['<tbody>', row('td', '<code>x|y</code>', 'z'), '</tbody>'],
    ],
  ])('%s', (_, markdown, parts) => {
    expect(render(markdown)).toContain((parts as string[]).join('\n'));
  });

  it('ends before a list line', () => {
    expect(render('a | b\n--|--\n1 | 2\n- item')).toMatch(/<\/table>\n<ul>/);
  });

  // Body rows used to become the content of a setext heading underlined by the last line.
  it.each([
    ['one row, then a rule', '1 | 2\n---', [row('td', '1', '2')], '<hr />\n'],
    ['two rows, then a rule', '1 | 2\n3 | 4\n---', [row('td', '1', '2'), row('td', '3', '4')], '<hr />\n'],
    [
      'a row without pipes, then a rule',
      '1 | 2\nx\n---',
      [row('td', '1', '2'), row('td', 'x', '')],
      '<hr />\n',
    ],
    ['a row of "="', '1 | 2\n===', [row('td', '1', '2'), row('td', '===', '')], ''],
  ])('keeps its body rows before an underline: %s', (_, body, rows, after) => {
    expect(render(`a | b\n--|--\n${body}`)).toBe(
      `<table>\n<thead>\n${row('th', 'a', 'b')}\n</thead>\n<tbody>\n${rows.join('\n')}\n</tbody>\n</table>\n${after}`,
    );
  });

  it('writes no tbody without body rows', () => {
    expect(render('a | b\n--|--')).not.toContain('tbody');
  });
});
