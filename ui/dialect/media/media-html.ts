import type { AstNode } from '../../markdown/ast';
import { escapeHtml, htmlAttr, trimWhitespace } from '../../markdown/common/text';
import { captionPlainText } from './caption-text';

/** Title of the audio card when the embed has no caption. */
export const AUDIO_DEFAULT_TITLE = '音频';
/** Sandbox of embedded web pages. */
export const IFRAME_SANDBOX = 'allow-scripts allow-same-origin allow-popups allow-forms';

interface MediaProps {
  mediaType: string;
  href: string;
  title: string;
  poster: string;
}

function mediaProps(node: AstNode): MediaProps {
  const p = node.props ?? {};
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  return {
    mediaType: text(p.mediaType) || 'video',
    href: text(p.href),
    title: text(p.title),
    poster: text(p.poster),
  };
}

/** The caption's plain text when it is not blank, else null. */
function caption(node: AstNode): string | null {
  const c = captionPlainText(node.children);
  return trimWhitespace(c) === '' ? null : c;
}

function figcaption(c: string | null): string {
  return c === null ? '' : `<figcaption class="dreva-media__caption">${escapeHtml(c)}</figcaption>`;
}

/** A bare player inside a paragraph; the caption is not shown. */
export function renderInlineMedia(node: AstNode): string {
  const { mediaType, href, title, poster } = mediaProps(node);
  const cls = 'dreva-media__player dreva-media__player--inline';
  if (mediaType === 'audio')
    return `<audio class="${cls}" src="${escapeHtml(href)}"${htmlAttr('title', title)} controls preload="metadata"></audio>`;
  return `<video class="${cls}" src="${escapeHtml(href)}"${htmlAttr('title', title)}${htmlAttr('poster', poster)} controls playsinline preload="metadata"></video>`;
}

/** The figure of a whole-line video or audio embed; attrs go last into the figure's start tag. */
export function renderMediaFigure(node: AstNode, attrs: string): string {
  const { mediaType, href, title, poster } = mediaProps(node);
  const c = caption(node);
  const h = escapeHtml(href);
  if (mediaType === 'audio') {
    const cover =
      poster === ''
        ? '<div class="dreva-audio-player__cover" aria-hidden="true"></div>'
        : '<div class="dreva-audio-player__cover dreva-audio-player__cover--image" aria-hidden="true">' +
          `<img class="dreva-audio-player__cover-img" src="${escapeHtml(poster)}" alt="" loading="lazy" /></div>`;
    return (
      `<figure class="dreva-media dreva-audio"${attrs}><div class="dreva-audio-player">${cover}` +
      `<div class="dreva-audio-player__main"><p class="dreva-audio-player__title">${c === null ? AUDIO_DEFAULT_TITLE : escapeHtml(c)}</p>` +
      `<audio class="dreva-audio-player__track" src="${h}"${htmlAttr('title', title)} controls preload="metadata"></audio>` +
      '</div></div></figure>'
    );
  }
  return (
    `<figure class="dreva-media dreva-video"${attrs}>` +
    `<video class="dreva-media__player" src="${h}"${htmlAttr('title', title)}${htmlAttr('poster', poster)} controls playsinline preload="metadata"></video>` +
    `${figcaption(c)}</figure>`
  );
}

/** The figure of a whole-line web page embed; the link title, else the caption, titles the frame. */
export function renderIframeFigure(node: AstNode, attrs: string): string {
  const { href, title } = mediaProps(node);
  const c = caption(node);
  const frameTitle = title !== '' ? title : (c ?? '');
  return (
    `<figure class="dreva-media dreva-iframe"${attrs}><div class="dreva-iframe__frame">` +
    `<iframe src="${escapeHtml(href)}"${htmlAttr('title', frameTitle)} loading="lazy" allowfullscreen sandbox="${IFRAME_SANDBOX}"></iframe></div>` +
    `${figcaption(c)}</figure>`
  );
}
