import type { DelimiterType, Element, InlineContext, MarkdownConfig } from '@lezer/markdown';
import { frontmatterParser } from './frontmatter-syntax';
import { markdownExtTags as tags } from './tags';

const HIGHLIGHT: DelimiterType = { resolve: 'DrevaHighlight', mark: 'DrevaHighlightMark' };
const SPOILER: DelimiterType = { resolve: 'DrevaSpoiler', mark: 'DrevaSpoilerMark' };
const INLINE_COMMENT: DelimiterType = { resolve: 'DrevaInlineComment', mark: 'DrevaCommentMark' };
// One delimiter type for "$" and "$$", so that the two lengths pair with each other.
const MATH: DelimiterType = { resolve: 'DrevaMathInline', mark: 'DrevaMathMark' };

const ALERT = /^\[![A-Za-z]+\]/;
const ALERT_WINDOW = 20;
const AT_TYPE = /^@[A-Za-z0-9_:-]+/;
const WORD = /^[A-Za-z0-9_-]+/;
const KEY_VALUE = /^([A-Za-z0-9_-]+)="([^"]*)"/;
const GAP = /^\s+/;
const RUN = /^\S+/;
const EMBEDS: readonly (readonly [string, string])[] = [
  ['!video[', 'DrevaMedia'],
  ['!audio[', 'DrevaMedia'],
  ['!iframe[', 'DrevaIframe'],
  ['!frame[', 'DrevaIframe'],
];

const SPACE = 32;
const NEWLINE = 10;
// The characters the dialect's inline marks start with. The parser asks at every character of
// inline text, so the others are turned away before anything is sliced.
const MARK_STARTS = new Set([...'=[!%$@:{'].map((c) => c.charCodeAt(0)));

function lineEnd(cx: InlineContext, pos: number): number {
  const i = cx.text.indexOf('\n', pos - cx.offset);
  return i < 0 ? cx.end : cx.offset + i;
}

// The colons, then a type word and its key="value" pairs and other runs, up to the end of the line.
function inlineContainer(cx: InlineContext, pos: number): number {
  let colons = pos;
  while (cx.char(colons) === 58) colons++;
  const end = lineEnd(cx, pos);
  const children: Element[] = [cx.elt('DrevaContainerMark', pos, colons)];
  const rest = cx.slice(colons, end);
  if (rest.trim() !== '') {
    const lead = rest.length - rest.trimStart().length;
    const typeMatch = WORD.exec(rest.slice(lead));
    if (!typeMatch) {
      children.push(cx.elt('DrevaContainerType', colons, end));
    } else {
      const typeFrom = colons + lead;
      children.push(cx.elt('DrevaContainerType', typeFrom, typeFrom + typeMatch[0].length));
      let at = typeFrom + typeMatch[0].length;
      while (at < end) {
        const text = cx.slice(at, end);
        // White space as trim() sees it, like the type test above: any gap, not only spaces.
        const gap = GAP.exec(text);
        if (gap) {
          at += gap[0].length;
          continue;
        }
        const kv = KEY_VALUE.exec(text);
        if (kv) {
          const valueFrom = at + kv[1].length + 2;
          children.push(cx.elt('DrevaContainerKey', at, at + kv[1].length));
          children.push(cx.elt('DrevaContainerValue', valueFrom, valueFrom + kv[2].length));
          at += kv[0].length;
        } else {
          const run = RUN.exec(text)![0];
          children.push(cx.elt('DrevaContainerParam', at, at + run.length));
          at += run.length;
        }
      }
    }
  }
  return cx.addElement(cx.elt('DrevaInlineContainer', pos, end, children));
}

// The dialect's inline marks, tested in a fixed order at each position; the first that applies wins.
function parseDrevaInline(cx: InlineContext, next: number, pos: number): number {
  if (!MARK_STARTS.has(next)) return -1;
  const two = cx.slice(pos, pos + 2);
  if (two === '==') return cx.addDelimiter(HIGHLIGHT, pos, pos + 2, true, true);
  if (two === '[[') {
    const close = cx.slice(pos + 2, cx.end).indexOf(']]');
    if (close >= 0) return cx.addElement(cx.elt('DrevaPageLink', pos, pos + 2 + close + 2));
  }
  if (two === '!!') return cx.addDelimiter(SPOILER, pos, pos + 2, true, true);
  if (two === '%%') return cx.addDelimiter(INLINE_COMMENT, pos, pos + 2, true, true);
  if (next === 36 /* $ */) return cx.addDelimiter(MATH, pos, two === '$$' ? pos + 2 : pos + 1, true, true);
  if (two === '[!') {
    const m = ALERT.exec(cx.slice(pos, Math.min(cx.end, pos + ALERT_WINDOW)));
    if (m) return cx.addElement(cx.elt('DrevaAlert', pos, pos + m[0].length));
  }
  if (next === 33 /* ! */) {
    const ahead = cx.slice(pos, pos + 8);
    for (const [prefix, node] of EMBEDS) {
      if (ahead.startsWith(prefix)) return cx.addElement(cx.elt(node, pos, pos + prefix.length - 1));
    }
  }
  if (next === 64 /* @ */) {
    const before = pos === cx.offset ? -1 : cx.char(pos - 1);
    const m = AT_TYPE.exec(cx.slice(pos, lineEnd(cx, pos)));
    if (m && (before === -1 || before === NEWLINE || before === SPACE)) {
      return cx.addElement(cx.elt('DrevaAtType', pos, pos + m[0].length));
    }
  }
  if (next === 58 /* : */ && cx.slice(pos, pos + 3) === ':::') return inlineContainer(cx, pos);
  if (next === 123 /* { */ && cx.char(pos + 1) !== 123) {
    const close = cx.slice(pos + 1, cx.end).indexOf('}');
    if (close >= 0) return cx.addElement(cx.elt('DrevaHtmlAttrs', pos, pos + 1 + close + 1));
  }
  return -1;
}

/** Grammar extension for front matter and the dialect's inline marks. */
export const inlineSyntaxExtension: MarkdownConfig = {
  defineNodes: [
    { name: 'DrevaHighlight', style: tags.highlight },
    { name: 'DrevaHighlightMark', style: tags.highlight },
    { name: 'DrevaSpoiler', style: tags.spoiler },
    { name: 'DrevaSpoilerMark', style: tags.spoiler },
    { name: 'DrevaMathInline', style: tags.mathInline },
    { name: 'DrevaMathMark', style: tags.mathInline },
    { name: 'DrevaInlineComment', style: tags.inlineComment },
    { name: 'DrevaCommentMark', style: tags.inlineComment },
    { name: 'DrevaHtmlAttrs', style: tags.htmlAttrs },
    { name: 'DrevaAlert', style: tags.alert },
    { name: 'DrevaPageLink', style: tags.pageLink },
    { name: 'DrevaAtType', style: tags.atType },
    { name: 'DrevaMedia', style: tags.media },
    { name: 'DrevaIframe', style: tags.iframe },
    { name: 'DrevaContainerMark', style: tags.containerMark },
    { name: 'DrevaContainerType', style: tags.containerType },
    { name: 'DrevaInlineContainer' },
    { name: 'DrevaContainerKey', style: tags.containerKey },
    { name: 'DrevaContainerValue', style: tags.containerValue },
    { name: 'DrevaContainerParam', style: tags.containerParam },
    { name: 'Frontmatter', block: true, style: tags.frontmatter },
    { name: 'DrevaFrontmatterMark', style: tags.frontmatterMark },
  ],
  parseBlock: [frontmatterParser],
  parseInline: [{ name: 'DrevaInlines', before: 'Emphasis', parse: parseDrevaInline }],
};
