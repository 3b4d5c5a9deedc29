import { parseFragment } from 'parse5';
import { describe, expect, it } from 'vitest';
import { md, renderMarkdown } from '../testing/render';

type Parse5Node = { nodeName: string; attrs?: { name: string; value: string }[]; childNodes?: Parse5Node[] };

function elements(node: Parse5Node): Parse5Node[] {
  return (node.childNodes ?? []).filter((child) => !child.nodeName.startsWith('#'));
}

function descendants(node: Parse5Node, name: string): Parse5Node[] {
  return (node.childNodes ?? []).flatMap((child) => [
    ...(child.nodeName === name ? [child] : []),
    ...descendants(child, name),
  ]);
}

/** The document as a browser builds it: its top-level elements. */
function browserRoots(html: string): Parse5Node[] {
  return elements(parseFragment(html) as unknown as Parse5Node);
}

describe('link card', () => {
  it('renders a linked box with icon and main wrapper', () => {
    expect(
      renderMarkdown(
        md('::: link-card Docs link="https://docs.test/" icon="https://docs.test/i.png"', 'Read', ':::'),
      ),
    ).toBe(
      md(
        '<a class="dreva-card dreva-link-card dreva-link-card--has-icon" href="https://docs.test/" target="_blank" rel="noopener noreferrer">',
        '<img class="dreva-link-card__icon" src="https://docs.test/i.png" alt="" loading="lazy">',
        '<div class="dreva-link-card__main">',
        '<p class="dreva-card__title">Docs</p>',
        '<div class="dreva-card__body"><p>Read</p></div>',
        '</div>',
        '</a>',
        '',
      ),
    );
  });

  it.each([
    ['href="/x" image="/i.png" Docs', 'dreva-link-card--has-icon" href="/x"', 'Docs'],
    ["Docs link='https://x.test'", 'class="dreva-card dreva-link-card">', "Docs link='https://x.test'"],
    [
      'Docs link="javascript:alert(1)" icon="data:image/png;base64,AA"',
      'class="dreva-card dreva-link-card">',
      'Docs',
    ],
    ['Docs data-link="/x" extra="1"', 'dreva-link-card" href="/x"', 'Docs data- extra=&quot;1&quot;'],
  ])('header %j', (header, opening, title) => {
    const html = renderMarkdown(md(`::: link-card ${header}`, ':::'));
    expect(html).toContain(opening);
    expect(html).toContain(`<p class="dreva-card__title">${title}</p>`);
  });

  it.each([
    ['an autolink in the title', md('::: link-card See <https://a.test> link="/x"', ':::')],
    ['a link in the title', md('::: link-card See [docs](/d) link="/x"', ':::')],
    [
      'a reference link in a nested box',
      md('::: link-card T link="/x"', '::: tip', '[r]', ':::', ':::', '', '[r]: /r'),
    ],
    [
      'a raw anchor in the body',
      md('::: link-card T link="/x"', 'go <a href="/y" title="t">there</a>', ':::'),
    ],
    [
      'a raw anchor block in the body',
      md('::: link-card T link="/x"', '<div><A HREF="/y">there</A></div>', '', ':::'),
    ],
    [
      'a nested link card',
      md('::: link-card Outer link="/x"', '::: link-card Inner link="/y"', ':::', ':::'),
    ],
  ])('stays one element for the browser with %s', (_name, source) => {
    const roots = browserRoots(renderMarkdown(source, { renderOptions: { sourceLineMap: true } }));
    expect(roots.map((root) => root.nodeName)).toEqual(['a']);
    expect(roots[0].attrs?.some((attr) => attr.name === 'data-hash')).toBe(true);
    expect(descendants(roots[0], 'a')).toEqual([]);
    expect(
      descendants(roots[0], 'span').some((span) => span.attrs?.some((attr) => attr.name === 'href')),
    ).toBe(false);
  });

  it('keeps the id of a footnote reference, so its back link still lands', () => {
    const html = renderMarkdown(md('::: link-card Docs link="/x"', 'See [^n].', ':::', '', '[^n]: Note.'));
    const [card, footnotes] = browserRoots(html);
    const references = descendants(card, 'span').filter((span) =>
      span.attrs?.some((attr) => attr.name === 'id'),
    );
    expect(references.map((span) => span.attrs?.find((attr) => attr.name === 'id')?.value)).toEqual([
      'footnote-ref-1',
    ]);
    const backLinks = descendants(footnotes, 'a').map(
      (a) => a.attrs?.find((attr) => attr.name === 'href')?.value,
    );
    expect(backLinks).toContain('#footnote-ref-1');
  });

  it('keeps the attributes of a nested anchor but its href', () => {
    expect(
      renderMarkdown(md('::: link-card T link="/x"', 'go <a href="/y" title="t" id="k">there</a>', ':::')),
    ).toContain('<p>go <span title="t" id="k">there</span></p>');
  });
});
