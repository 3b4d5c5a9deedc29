import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../../markdown/transformer';
import { readings } from '../../markdown/testing/active-content';
import { DEFAULT_TABLES } from '../tables';

const render = (markdown: string): string => {
  const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });
  return transformer.render(transformer.parse(markdown));
};

// Documents that tried to replace the page, inject markup or reach the page's own objects,
// each with a piece of the harmless form the output must still have.
const HOSTILE: Array<[string, string, string]> = [
  ['a link to about:blank', '[blank](about:blank) <a href="about:blank">b</a>', '<p>blank <a>b</a></p>'],
  ['an autolink to about:blank', '<about:blank>', 'about:blank'],
  [
    'a class merge whose value is a replacement pattern',
    '<img class="a" alt="><meta http-equiv=refresh content=0;url=about:blank>" src="x">{class="$\'"}',
    'class="a $\'"',
  ],
  [
    'a class merge into a video, without raw HTML',
    '!video[x](http://h/onerror=alert(1)//){class="$\'"}',
    'dreva-media__player--inline $\'"',
  ],
  [
    'a class merge that closes a single-quoted value',
    '<img alt=\'a class="b"\' class=c src=x>{class="\'/onerror=alert(1)//"}',
    'class="c \'/onerror=alert(1)//"',
  ],
  [
    'an attribute list that completes an animation',
    '<svg><a><animate>{attributeName=href values="javascript:alert(1)"}',
    '<animate>',
  ],
  [
    'an attribute list that gives a frame a document',
    '!video[x](https://h/v.mp4){srcdoc="<b>x</b>" .k}',
    'inline k"',
  ],
  [
    'an attribute list with form targets',
    '![a](x.png){formaction="javascript:alert(1)" action=javascript:x}',
    '<img src="x.png" alt="a" />',
  ],
  [
    'a noscript element in a footnote',
    'x[^1]\n\n[^1]: <noscript><p title="</noscript><img src=x onerror=alert(1)>"></noscript>',
    'dreva-footnote-item',
  ],
  ['a noscript block', '<noscript>\n<img src=x onerror=alert(1)>\n</noscript>', '&lt;img'],
  ['a name that replaces a document method', '<img name="createElement" src="a.png">', '<img src="a.png">'],
  ['an id exposed on the document', '<img id="getElementById" name="x">', '<img name="x">'],
  [
    'ids that replace inherited window members',
    '<div id="addEventListener"></div><p id=toString>',
    '<div></div><p>',
  ],
  [
    'an attribute list that names a document member',
    '*a*{name=body #querySelector}',
    '<em id="querySelector">a</em>',
  ],
  ['a heading-like id that shadows nothing', '<div id="top"></div>', '<div id="top"></div>'],
  ['an access key by attribute list', '[x](http://h/){accesskey=l}', '<p><a href="http://h/">x</a></p>'],
];

describe('hostile documents', () => {
  it.each(HOSTILE)('%s', (_, markdown, kept) => {
    const html = render(markdown);
    expect(readings(html), html).toEqual([]);
    expect(html).toContain(kept);
  });
});
