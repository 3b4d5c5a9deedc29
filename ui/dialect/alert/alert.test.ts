import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../../markdown/transformer';
import { DEFAULT_TABLES } from '../tables';

const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });
const render = (md: string): string => transformer.render(transformer.parse(md));
const lengths = (md: string): [string, number][] =>
  (transformer.parse(md).children ?? []).map((node) => [node.type, node.length]);

const box = (kind: string, title: string, body = ''): string =>
  `<div class="dreva-alert dreva-alert--${kind}">\n<p class="dreva-alert__title">${title}</p>\n${body ? body + '\n' : ''}</div>\n`;

describe('alerts', () => {
  it.each([
    ['> [!NOTE]\n> text', box('note', 'Note', '<p>text</p>')],
    ['> [!warning] Mind **this**\n> x', box('warning', 'Mind <strong>this</strong>', '<p>x</p>')],
    ['>[!TIP]\n> x', box('tip', 'Tip', '<p>x</p>')],
    ['> [!Important]', box('important', 'Important')],
    ['> [!CAUTION]   a < b   \n> x', box('caution', 'a &lt; b', '<p>x</p>')],
    ['> [!NOTE]\n> a\n>\n> b', box('note', 'Note', '<p>a</p>\n<p>b</p>')],
    ['> [!NOTE]\n> a\nlazy', box('note', 'Note', '<p>a\nlazy</p>')],
  ])('%j', (md, html) => {
    expect(render(md)).toBe(html);
  });

  it.each(['>  [!NOTE]\n> x', '> [!NOTE]x\n> y', '> [!DANGER]\n> x'])('%j is a block quote', (md) => {
    expect(render(md)).toMatch(/^<blockquote>/);
  });

  it.each([
    // The blank line that ends an alert belongs to it; a quote after it is a new block.
    [
      '> [!NOTE]\n> a\n\n> b',
      [
        ['alert', 3],
        ['blockquote', 1],
      ],
    ],
    // A lone ">" before an unquoted line ends the alert and belongs to it.
    [
      '> [!NOTE]\n> a\n>\nb',
      [
        ['alert', 3],
        ['paragraph', 1],
      ],
    ],
    // A thematic break ends the alert and does not belong to it.
    [
      '> [!NOTE]\n> a\n---',
      [
        ['alert', 2],
        ['hr', 1],
      ],
    ],
    // Nothing collected yet: no lazy continuation right after the marker line.
    [
      '> [!NOTE]\ntext',
      [
        ['alert', 1],
        ['paragraph', 1],
      ],
    ],
    [
      '> [!NOTE]\n> a\nb\n# h',
      [
        ['alert', 3],
        ['atx_heading', 1],
      ],
    ],
  ])('line ownership of %j', (md, expected) => {
    expect(lengths(md)).toEqual(expected);
  });

  it('renders as a note when the kind is missing, and a kind outside the table titles itself', () => {
    const parser = transformer.registry.getBlockParser('alert')!;
    const ctx = transformer.createRenderContext(transformer.parse('').props!.store as never);
    expect(parser.render({ type: 'alert', length: 1 }, ctx)).toBe(
      '<div class="dreva-alert dreva-alert--note">\n<p class="dreva-alert__title">Note</p>\n</div>',
    );
    expect(parser.render({ type: 'alert', length: 1, props: { alertType: 'x<' } }, ctx)).toContain(
      'dreva-alert--x&lt;">\n<p class="dreva-alert__title">x&lt;</p>',
    );
  });

  it('writes data-hash on the box and nests blocks inside', () => {
    const mapped = new MarkdownTransformer({
      tables: DEFAULT_TABLES,
      renderOptions: { sourceLineMap: true },
    });
    const root = mapped.parse('> [!TIP]\n> - a\n> - b');
    const alert = root.children![0];
    const html = mapped.render(root);
    expect(html.startsWith(`<div class="dreva-alert dreva-alert--tip" data-hash="${alert.props!.id}">`)).toBe(
      true,
    );
    expect(html).toContain('<ul data-hash=');
  });
});
