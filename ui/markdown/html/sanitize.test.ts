import { describe, expect, it } from 'vitest';
import { MarkdownTransformer } from '../transformer';
import { ATTRIBUTE_TABLES } from '../testing/attribute-tables';
import { findActiveContent, readings } from '../testing/active-content';
import { sanitizeHtml } from './sanitize';

// Inputs that tried to get active content past a sanitiser that reads tags by pattern.
const BYPASS_ATTEMPTS = [
  '<script>alert(1)</script>',
  '<SCRIPT SRC=//x.test/a.js></SCRIPT>',
  '<scr<script>ipt>alert(1)</script>',
  '<script>alert(1)',
  '<script/src="x"></script>',
  '<img src="x"onerror=alert(1)>',
  '<img src=x onerror=alert(1)//>',
  '<img/onerror=alert(1) src=x>',
  '<IMG SRC=x ONERROR=alert(1)>',
  '<img src=x oNeRrOr="alert(1)">',
  '<img title=">" onerror=alert(1)>',
  "<img title='x\"' onerror=alert(1)>",
  '<img src=x onerror\n=\nalert(1)>',
  '<a href="javascript:alert(1)">x</a>',
  '<a href="JaVaScRiPt:alert(1)">x</a>',
  '<a href=" javascript:alert(1)">x</a>',
  '<a href="java\tscript:alert(1)">x</a>',
  '<a href="&#x6A;avascript:alert(1)">x</a>',
  '<a href="&#106avascript:alert(1)">x</a>',
  '<a href="javascript&colon;alert(1)">x</a>',
  '<a href="java&Tab;script:alert(1)">x</a>',
  '<a href="&#0000106avascript:alert(1)">x</a>',
  '<a href=javascript:alert(1)>x</a>',
  '<a href="x" href="javascript:alert(1)">x</a>',
  '<a href="javascript:alert(1)" href="x">x</a>',
  '<svg><a xlink:href="javascript:alert(1)"><text>x</text></a></svg>',
  '<svg><a><animate attributeName="href" values="javascript:alert(1)"/><text>x</text></a></svg>',
  '<svg><a><set attributeName="xlink:href" to="javascript:alert(1)"/><text>x</text></a></svg>',
  '<svg><a><ANIMATE ATTRIBUTENAME=" HREF " values="javascript:alert(1)"></ANIMATE></a></svg>',
  '<svg><set attributeName="onmouseover" to="alert(1)"/></svg>',
  '<math><mi href="javascript:alert(1)">x</mi></math>',
  '<video poster="javascript:alert(1)"></video>',
  '<iframe src="javascript:alert(1)"></iframe>',
  '<iframe srcdoc="<script>alert(1)</script>"></iframe>',
  '<iframe><img src=x onerror=alert(1)>',
  '<object data="javascript:alert(1)"></object>',
  '<embed src="javascript:alert(1)">',
  '<form action="javascript:alert(1)"><button>x</button></form>',
  '<button formaction="javascript:alert(1)">x</button>',
  '<meta http-equiv="refresh" content="0;url=javascript:alert(1)">',
  '<base href="javascript:alert(1)//">',
  '<link rel="stylesheet" href="javascript:alert(1)">',
  '<textarea><img src=x onerror=alert(1)></textarea>',
  '<textarea><img src=x onerror=alert(1)>',
  '<title><a title="</title><img src=x onerror=alert(1)>"></title>',
  '<style><a title="</style><img src=x onerror=alert(1)>"></style>',
  '<style></style ><img src=x onerror=alert(1)>',
  '<xmp><a title="</xmp><img src=x onerror=alert(1)>"></xmp>',
  '<noscript><p title="</noscript><img src=x onerror=alert(1)>"></noscript>',
  '<noscript><img src=x onerror=alert(1)></noscript>',
  '<noembed><a title="</noembed><img src=x onerror=alert(1)>"></noembed>',
  '<noframes><a title="</noframes><img src=x onerror=alert(1)>"></noframes>',
  '<svg><style><img src=x onerror=alert(1)></style></svg>',
  '<plaintext><img src=x onerror=alert(1)>',
  '<!-- a --!><img src=x onerror=alert(1)> -->',
  '<!--><img src=x onerror=alert(1)> -->',
  '<!---><img src=x onerror=alert(1)> -->',
  '<? x ><img src=x onerror=alert(1)> ?>',
  '<!x ><img src=x onerror=alert(1)> >',
  '<![CDATA[ x ><img src=x onerror=alert(1)> ]]>',
  '<svg><![CDATA[</svg><img src=x onerror=alert(1)>]]></svg>',
  '</ x ><img src=x onerror=alert(1)> >',
  '<!DOCTYPE html><img src=x onerror=alert(1)>',
  '<a title="<!--" href="x">--><img src=x onerror=alert(1)></a>',
  '<div <img src=x onerror=alert(1)>>',
  '<img src=x on\u0000error=alert(1)>',
  '<details open ontoggle=alert(1)>',
  '<svg onload=alert(1)>',
  '<body onload=alert(1)>',
  '<img src="x" title="a',
];

// Pieces that would turn the rest of the output live if a piece before them left a context open.
const FOLLOWERS = [
  '<p title="--><img src=x onerror=alert(1)>"></p>',
  '<p title="</style></title></textarea></noscript></xmp><img src=x onerror=alert(1)>"></p>',
  '<p title="?><img src=x onerror=alert(1)>"></p>',
  '<p title="><img src=x onerror=alert(1)>"></p>',
];
const OPENERS = [
  '<!--',
  '<?',
  '<!x',
  '</',
  '<style>',
  '<title>',
  '<noscript>',
  '<xmp>',
  '<textarea>',
  '<a title="',
  '<',
];

describe('sanitizeHtml against bypass attempts', () => {
  it.each(BYPASS_ATTEMPTS)('leaves nothing active in %j', (input) => {
    expect(readings(sanitizeHtml(input))).toEqual([]);
  });

  it('leaves nothing active when two sanitised pieces are joined', () => {
    for (const opener of [...OPENERS, ...BYPASS_ATTEMPTS]) {
      for (const follower of FOLLOWERS) {
        const joined = sanitizeHtml(opener) + '\n' + sanitizeHtml(follower);
        expect(readings(joined), JSON.stringify(joined)).toEqual([]);
      }
    }
  });
});

// Openers of every reading context and payloads, mixed at random from a fixed seed.
const FUZZ_PIECES = [
  ...OPENERS,
  '<img src=x onerror=alert(1)>',
  '<a href="javascript:alert(1)">',
  '<svg><a xlink:href="javascript:alert(1)">',
  '<animate attributeName=href values=javascript:alert(1)>',
  '<img ',
  ' onerror=alert(1)',
  '">',
  "'",
  '/',
  '=',
  '-->',
  '--!>',
  '<!-->',
  '?>',
  ']]>',
  '<![CDATA[',
  '</style>',
  '</title>',
  '</textarea>',
  '</noscript>',
  '<script>',
  '</script>',
  '<iframe>',
  '<plaintext>',
  '<svg>',
  '</svg>',
  '<math><mi>',
  '<select>',
  '<template>',
  '<table>',
];

describe('sanitizeHtml on random mixes', () => {
  it('leaves nothing active in any reading, also when two pieces are joined', () => {
    let seed = 11;
    const next = (n: number): number => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
    for (let round = 0; round < 2000; round++) {
      let input = '';
      for (let k = 2 + next(12); k > 0; k--) input += FUZZ_PIECES[next(FUZZ_PIECES.length)];
      const cut = next(input.length + 1);
      const output = sanitizeHtml(input.slice(0, cut)) + sanitizeHtml(input.slice(cut));
      expect(
        [...readings(output), ...findActiveContent(`<select>${output}`, true)],
        JSON.stringify(input),
      ).toEqual([]);
    }
  });
});

describe('sanitizeHtml keeps what is harmless', () => {
  it.each([
    ['<span style="color:red">x</span>', '<span style="color:red">x</span>'],
    ['<div\n  class="a"\n  id="b">', '<div\n  class="a"\n  id="b">'],
    ['<div class="a" id=b data-x=\'1\'>', '<div class="a" id=b data-x=\'1\'>'],
    ['<img src="a.png" width=20 />', '<img src="a.png" width=20 />'],
    ['<a href="https://x.test/?a=1&amp;b=2">x</a>', '<a href="https://x.test/?a=1&amp;b=2">x</a>'],
    ['<details><summary>s</summary>t</details>', '<details><summary>s</summary>t</details>'],
    ['<!-- note -->', '<!-- note -->'],
    ['<?php echo 1; ?>', '<?php echo 1; ?>'],
    ['</div foo="bar">', '</div>'],
    [
      '<style>p > a { color: red }</style>',
      '<style>@scope (.dreva-document:not(.dreva-document *)) {\np > a { color: red }\n}</style>',
    ],
    ['a & b > c', 'a & b > c'],
  ])('%j', (input, expected) => {
    expect(sanitizeHtml(input)).toBe(expected);
  });
});

describe('sanitizeHtml removes', () => {
  it.each([
    ['a script element with its content', 'a<script>x</script>b', 'ab'],
    ['an unclosed script tag, keeping what follows as text', '<script>a<b>', 'a&lt;b>'],
    ['a listed tag, keeping the text between', '<form>x</form>', 'x'],
    [
      'an SVG font face, keeping the font and its glyphs',
      '<svg><font><font-face font-family="x"/><glyph unicode="m"/></font></svg>',
      '<svg><font><glyph unicode="m"/></font></svg>',
    ],
    ['textarea, keeping its content as text', '<textarea><b>x</b></textarea>', '&lt;b>x&lt;/b>'],
    ['a declaration', '<!DOCTYPE html>x', 'x'],
    ['a CDATA section with its content', 'a<![CDATA[<b>]]>b', 'ab'],
    ['CDATA sections in any case, each to its first end', 'a<![cdata[x]]>b<![CDATA[]]>]]>c', 'ab]]>c'],
    ['a CDATA section holding another opener', 'a<![CDATA[ <![CDATA[ x ]]>b', 'ab'],
    ['an event handler after a slash', '<img src="a"/onerror=x>', '<img src="a">'],
    ['an event handler without value', '<div onclick>', '<div>'],
    ['an unsafe URL, keeping the element', '<a href="javascript:x" title=t>y</a>', '<a title=t>y</a>'],
    [
      'a ping, in any case',
      '<a href="x" ping="https://t.test/p">y</a><area PING=p>',
      '<a href="x">y</a><area>',
    ],
    [
      'the mode of a declarative shadow root',
      '<div><template shadowrootmode="open">x</template>y</div>',
      '<div><template>x</template>y</div>',
    ],
    ['an access key, in any case', '<a href="x" accesskey="l">y</a><b AccessKey=a>', '<a href="x">y</a><b>'],
    [
      'autofocus',
      '<div tabindex="0" autofocus contenteditable>x</div>',
      '<div tabindex="0" contenteditable>x</div>',
    ],
    ['a tag cut off by the end', 'a<img src="x', 'a'],
    ['an empty tag', 'a< >b', 'ab'],
    ['a repeated attribute, which the browser ignores', '<a href="x" HREF="javascript:y">', '<a href="x">'],
    [
      'a repeated attribute after many others',
      '<a a1 a2 a3 a4 a5 a6 a7 a8 a9 href="x" a10 HREF="javascript:y">',
      '<a a1 a2 a3 a4 a5 a6 a7 a8 a9 href="x" a10>',
    ],
  ])('%s', (_, input, expected) => {
    expect(sanitizeHtml(input)).toBe(expected);
  });

  it('closes a comment or raw-text element left open', () => {
    expect(sanitizeHtml('<!-- open')).toBe('<!-- open-->');
    expect(sanitizeHtml('<style>p {}')).toBe(
      '<style>@scope (.dreva-document:not(.dreva-document *)) {\np {}\n}</style>',
    );
  });

  it('gives the empty text for no input', () => {
    expect(sanitizeHtml('')).toBe('');
    expect(sanitizeHtml(undefined)).toBe('');
  });
});

describe('raw HTML within rendered Markdown', () => {
  const render = (markdown: string): string => {
    const transformer = new MarkdownTransformer({ tables: ATTRIBUTE_TABLES });
    return transformer.render(transformer.parse(markdown));
  };

  // An attribute list rewrites the HTML of the raw tag before it.
  it.each([
    'a <span title="a><img src=x onerror=alert(1)>">{.c}',
    'a <!-- x -->{.c} <span title="--><img src=x onerror=alert(1)>">',
    'a <!---->{.c} <span title="--><img src=x onerror=alert(1)>">',
    'a <?x?>{.c} <span title="?><img src=x onerror=alert(1)>">',
    '*a*{title="><img src=x onerror=alert(1)>"}',
    '<div>\n<span title="a><img src=x onerror=alert(1)>">\n</div>',
    '[a](<javascript:alert(1)>) <a href="javascript:alert(1)">b</a>',
    '![a](x){onerror=alert(1)}',
  ])('leaves nothing active in %j', (markdown) => {
    expect(readings(render(markdown))).toEqual([]);
  });

  it('leaves nothing active in random mixes of Markdown and raw HTML', () => {
    const pieces = [
      ...FUZZ_PIECES,
      '{.c}',
      '{title="',
      '"}',
      '<span title="',
      '\n',
      '\n\n',
      '    ',
      '- ',
      '> ',
      '[a](',
      'javascript:alert(1)',
      ')',
      '![',
      ']',
      '==',
      '*',
      '`',
      '|',
      '[r]: javascript:alert(1)',
      '[r]',
    ];
    let seed = 5;
    const next = (n: number): number => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
    for (let round = 0; round < 1000; round++) {
      let markdown = '';
      for (let k = 2 + next(16); k > 0; k--) markdown += pieces[next(pieces.length)];
      expect(readings(render(markdown)), JSON.stringify(markdown)).toEqual([]);
    }
  });

  it('still merges into an opening tag with a quoted ">"', () => {
    expect(render('<span title="a>b">{.c}x</span>')).toBe('<p><span title="a>b" class="c">x</span></p>\n');
  });
});
