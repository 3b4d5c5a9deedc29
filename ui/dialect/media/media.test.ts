import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../../markdown/transformer';
import { DEFAULT_TABLES } from '../tables';

const t = new MarkdownTransformer({ tables: DEFAULT_TABLES, renderOptions: { sourceLineMap: true } });
const blocks = (md: string) => {
  const root = t.parse(md);
  return (root.children ?? []).map((node) =>
    t.renderBlock(node, root).replace(/ data-hash="[^"]*"/, ' data-hash'),
  );
};

const A = 'https://e.test/a.mp4';
const P = 'https://e.test/p.png';

describe('whole-line embeds', () => {
  it.each([
    [
      'a captioned video with title and poster',
      `!video[Demo](${A} "Clip"){poster=${P}}`,
      `<figure class="dreva-media dreva-video" data-hash><video class="dreva-media__player" src="${A}" title="Clip" poster="${P}" controls playsinline preload="metadata"></video><figcaption class="dreva-media__caption">Demo</figcaption></figure>`,
    ],
    [
      'an audio card without caption or poster',
      `!audio[](${A})`,
      `<figure class="dreva-media dreva-audio" data-hash><div class="dreva-audio-player"><div class="dreva-audio-player__cover" aria-hidden="true"></div><div class="dreva-audio-player__main"><p class="dreva-audio-player__title">音频</p><audio class="dreva-audio-player__track" src="${A}" controls preload="metadata"></audio></div></div></figure>`,
    ],
    [
      'an audio card with a cover',
      `   !audio[Song &amp; <b>x</b>](${A}){poster=${P}}`,
      `<figure class="dreva-media dreva-audio" data-hash><div class="dreva-audio-player"><div class="dreva-audio-player__cover dreva-audio-player__cover--image" aria-hidden="true"><img class="dreva-audio-player__cover-img" src="${P}" alt="" loading="lazy" /></div><div class="dreva-audio-player__main"><p class="dreva-audio-player__title">Song &amp; x</p><audio class="dreva-audio-player__track" src="${A}" controls preload="metadata"></audio></div></div></figure>`,
    ],
    [
      'a web page titled by its caption',
      `!iframe[Map](${A})`,
      `<figure class="dreva-media dreva-iframe" data-hash><div class="dreva-iframe__frame"><iframe src="${A}" title="Map" loading="lazy" allowfullscreen sandbox="allow-scripts allow-same-origin allow-popups allow-forms"></iframe></div><figcaption class="dreva-media__caption">Map</figcaption></figure>`,
    ],
    [
      'a web page without title or caption',
      `!iframe[](${A})`,
      `<figure class="dreva-media dreva-iframe" data-hash><div class="dreva-iframe__frame"><iframe src="${A}" loading="lazy" allowfullscreen sandbox="allow-scripts allow-same-origin allow-popups allow-forms"></iframe></div></figure>`,
    ],
    [
      'a relative poster, dropped with its block',
      `!video[](${A}){poster=p.png}`,
      `<figure class="dreva-media dreva-video" data-hash><video class="dreva-media__player" src="${A}" controls playsinline preload="metadata"></video></figure>`,
    ],
    [
      'a flattened caption',
      `!video[**bold** \`code\`](HTTPS://E.TEST/A)`,
      '<figure class="dreva-media dreva-video" data-hash><video class="dreva-media__player" src="HTTPS://E.TEST/A" controls playsinline preload="metadata"></video><figcaption class="dreva-media__caption">bold </figcaption></figure>',
    ],
  ])('renders %s', (_, md, html) => {
    expect(blocks(md)).toEqual([html]);
  });
});

describe('inline players and non-embeds', () => {
  const INLINE_VIDEO = `<video class="dreva-media__player dreva-media__player--inline" src="${A}" title="Clip" poster="${P}" controls playsinline preload="metadata"></video>`;
  it.each([
    [
      'words after the embed',
      `!video[Demo](${A} "Clip"){poster=${P}} and more`,
      `<p data-hash>${INLINE_VIDEO} and more</p>`,
    ],
    ['a trailing blank', `!video[Demo](${A} "Clip"){poster=${P}} `, `<p data-hash>${INLINE_VIDEO}</p>`],
    [
      'inline audio',
      `x !audio[a](${A}){poster=${P}}`,
      `<p data-hash>x <audio class="dreva-media__player dreva-media__player--inline" src="${A}" controls preload="metadata"></audio></p>`,
    ],
    ['a relative destination', '!video[a](v.mp4)', '<p data-hash>!video<a href="v.mp4">a</a></p>'],
    ['a data: address', '!video[a](data:video/mp4,x)', '<p data-hash>!videoa</p>'],
    ['a blank before the destination', `!video[a] (${A})`, '<p data-hash>!video[a] (' + A + ')</p>'],
    ['a capital prefix', `!Video[a](${A})`, `<p data-hash>!Video<a href="${A}">a</a></p>`],
    [
      'an iframe inside a paragraph',
      `see !iframe[a](${A})`,
      `<p data-hash>see !iframe<a href="${A}">a</a></p>`,
    ],
    [
      'a blank before the poster block',
      `!video[](${A}) {poster=${P}}`,
      `<p data-hash><video class="dreva-media__player dreva-media__player--inline" src="${A}" controls playsinline preload="metadata"></video> {poster=${P}}</p>`,
    ],
  ])('renders %s', (_, md, html) => {
    expect(blocks(md)).toEqual([html]);
  });

  it('ends a paragraph before an embed line, even one that then fails', () => {
    expect(blocks(`text\n!video[a](v.mp4)`)).toHaveLength(2);
  });
});
