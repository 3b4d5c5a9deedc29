import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { type Tree, TreeFragment } from '@lezer/common';
import { highlightTree } from '@lezer/highlight';
import { describe, expect, it } from 'vitest';
import { FREEZE_DOCUMENTS } from '../../../tests/fixtures/freeze-documents.mjs';
import { MAX_BLOCK_NESTING } from '../../markdown/limits';
import { seededRandom } from '../../markdown/testing/random';
import { parser as baseMarkdown } from '@lezer/markdown';
import { boundedParser, INLINE_PIECE } from './bounded-work';
import { editorMarkdown } from './editor-markdown';
import { markdownHtml } from './markdown-html';
import { editorHighlightStyle } from './highlight-style';
import type { SteppedReuseParser } from './stepped-reuse';

const parser = editorMarkdown(markdownHtml).language.parser;

/** Every highlighted span as «text=classes», in document order. */
function spans(doc: string): string[] {
  const out: string[] = [];
  highlightTree(parser.parse(doc), editorHighlightStyle, (from, to, classes) => {
    out.push(`${doc.slice(from, to)}=${classes}`);
  });
  return out;
}

// Each row: the document, its tree in Lezer's compact notation, and spans that must be present.
const fixtures: { name: string; doc: string; tree: string; has?: string[] }[] = [
  {
    name: 'front matter on the first line',
    doc: '---\ntitle: x\n---\ntext',
    tree: 'Document(Frontmatter(DrevaFrontmatterMark,Frontmatter,DrevaFrontmatterMark),Paragraph)',
    has: ['---=cm-ext-frontmatter-mark', '\ntitle: x\n=cm-ext-frontmatter'],
  },
  {
    name: 'the same lines further down are a rule and a setext heading',
    doc: 'a\n\n---\ntitle: x\n---\n',
    tree: 'Document(Paragraph,HorizontalRule,SetextHeading2(HeaderMark))',
    has: ['---=cm-hr', 'title: x\n=cm-h2', '---=cm-h2 cm-mark'],
  },
  {
    name: 'a first "---" line without a closing line is a thematic break',
    doc: '---\n# Title',
    tree: 'Document(HorizontalRule,ATXHeading1(HeaderMark))',
    has: ['---=cm-hr', '#=cm-h1 cm-mark', ' Title=cm-h1'],
  },
  {
    name: 'four dashes open, a later "--- word" line closes',
    doc: '----\nx\n--- word\nafter',
    tree: 'Document(Frontmatter(DrevaFrontmatterMark,Frontmatter,DrevaFrontmatterMark),Paragraph)',
    has: ['--- word=cm-ext-frontmatter-mark'],
  },
  {
    name: 'a math block with two marks',
    doc: '$$\nx^2\n$$\nafter',
    tree: 'Document(DrevaMathBlock(DrevaMathBlockMark,DrevaMathBlockMark),Paragraph)',
    has: ['$$\nx^2\n$$\n=cm-ext-math-block'],
  },
  {
    name: 'an unclosed math block runs to the end',
    doc: '$$\n# not a heading',
    tree: 'Document(DrevaMathBlock(DrevaMathBlockMark))',
  },
  {
    name: 'a one-line formula opens a block up to the next "$$" line',
    doc: '$$ a $$\npara\n\n$$\nend',
    tree: 'Document(DrevaMathBlock(DrevaMathBlockMark,DrevaMathBlockMark),Paragraph)',
  },
  {
    name: 'a "$$" line under a paragraph continues it as inline math',
    doc: 'text\n$$\nx $$',
    tree: 'Document(Paragraph(DrevaMathInline(DrevaMathMark,DrevaMathMark)))',
  },
  {
    name: 'four-space indentation stays indented code',
    doc: '    $$\n    x',
    tree: 'Document(CodeBlock(CodeText,CodeText))',
  },
  {
    name: 'a "$$" after a quote marker opens nothing',
    doc: '> $$\n> x',
    tree: 'Document(Blockquote(QuoteMark,Paragraph(QuoteMark)))',
  },
  {
    name: 'comment blocks: four "%" do not open, two spaces and three do, and they end a paragraph',
    doc: '%%%%\n  %%%\nc\n%%%% x\np\n%%%\n',
    tree: 'Document(Paragraph(DrevaInlineComment(DrevaCommentMark,DrevaCommentMark)),DrevaCommentBlock(DrevaCommentBlockMark,DrevaCommentBlockMark),Paragraph,DrevaCommentBlock(DrevaCommentBlockMark))',
    has: ['%%%\nc\n%%%% x\n=cm-ext-comment-block', '%%%\n=cm-ext-comment-block'],
  },
  {
    name: 'highlights, math with mixed delimiters, page links',
    doc: '==a== and ==b==, $x$$ [[a.b]] [[x',
    tree: 'Document(Paragraph(DrevaHighlight(DrevaHighlightMark,DrevaHighlightMark),DrevaHighlight(DrevaHighlightMark,DrevaHighlightMark),DrevaMathInline(DrevaMathMark,DrevaMathMark),DrevaPageLink))',
    has: ['==a===cm-ext-highlight', '$x$$=cm-ext-math-inline', '[[a.b]]=cm-ext-page-link'],
  },
  {
    name: 'spoilers and inline comments pair; a "$" in a code span is not math',
    doc: '!!s!! %%c%% `$x$` \\$y',
    tree: 'Document(Paragraph(DrevaSpoiler(DrevaSpoilerMark,DrevaSpoilerMark),DrevaInlineComment(DrevaCommentMark,DrevaCommentMark),InlineCode(CodeMark,CodeMark),Escape))',
    has: ['!!s!!=cm-ext-spoiler', '%%c%%=cm-ext-inline-comment', '$x$=cm-code'],
  },
  {
    name: 'alert, @-types only after a space or the start, embeds before ordinary links',
    doc: '[!NOTE] @tab:active a@b \t@c !video[t](u) !frame[x](y)',
    tree: 'Document(Paragraph(DrevaAlert,DrevaAtType,DrevaMedia,Link(LinkMark,LinkMark,LinkMark,URL,LinkMark),DrevaIframe,Link(LinkMark,LinkMark,LinkMark,URL,LinkMark)))',
    has: [
      '[!NOTE]=cm-ext-alert',
      '@tab:active=cm-ext-at-type',
      '!video=cm-ext-media',
      '!frame=cm-ext-iframe',
    ],
  },
  {
    name: 'an inline container line with type, param, key, value and param; attribute braces',
    doc: '::: tip Title key="v" more\nnext {.cls} {{x}',
    tree: 'Document(Paragraph(DrevaInlineContainer(DrevaContainerMark,DrevaContainerType,DrevaContainerParam,DrevaContainerKey,DrevaContainerValue,DrevaContainerParam),DrevaHtmlAttrs,DrevaHtmlAttrs))',
    has: [
      ':::=cm-ext-container-mark',
      'tip=cm-ext-container-type',
      'Title=cm-ext-container-param',
      'key=cm-ext-container-key',
      'v=cm-ext-container-value',
      '{.cls}=cm-ext-html-attrs',
      '{x}=cm-ext-html-attrs',
    ],
  },
  {
    name: 'a container line without a type word takes the whole rest as its type',
    doc: ':::: "quoted"',
    tree: 'Document(Paragraph(DrevaInlineContainer(DrevaContainerMark,DrevaContainerType)))',
  },
  {
    name: 'standard constructs keep their classes',
    doc: '# H\n\n*e* **s** ~~x~~ [l](http://u "t") <!-- c -->\n\n> q\n\n- [ ] t\n\n| a |\n| - |',
    tree: 'Document(ATXHeading1(HeaderMark),Paragraph(Emphasis(EmphasisMark,EmphasisMark),StrongEmphasis(EmphasisMark,EmphasisMark),Strikethrough(StrikethroughMark,StrikethroughMark),Link(LinkMark,LinkMark,LinkMark,URL,LinkTitle,LinkMark),Comment),Blockquote(QuoteMark,Paragraph),BulletList(ListItem(ListMark,Task(TaskMarker))),Table(TableHeader(TableDelimiter,TableCell,TableDelimiter),TableDelimiter))',
    has: [
      '#=cm-h1 cm-mark',
      ' H=cm-h1',
      'e=cm-em',
      's=cm-strong',
      'x=cm-strike',
      'http://u=cm-link cm-url',
      '"t"=cm-link cm-str',
      '<!-- c -->=cm-comment',
      '>=cm-quote cm-mark',
      '[ ]=cm-list cm-atom',
      '|=cm-h cm-mark',
    ],
  },
];

describe('editor grammar', () => {
  it.each(fixtures)('$name', ({ doc, tree, has }) => {
    expect(parser.parse(doc).toString()).toBe(tree);
    if (has) expect(spans(doc)).toEqual(expect.arrayContaining(has));
  });

  it('places its parsers among the built-in ones', () => {
    const config = (parser as SteppedReuseParser).inner as unknown as {
      blockNames: string[];
      inlineNames: string[];
    };
    expect(config.blockNames.slice(0, 11)).toEqual([
      'LinkReference',
      'IndentedCode',
      'DrevaMathBlock',
      'DrevaCommentBlock',
      'FencedCode',
      'Blockquote',
      'Frontmatter',
      'HorizontalRule',
      'BulletList',
      'OrderedList',
      'ATXHeading',
    ]);
    expect(config.inlineNames.indexOf('DrevaInlines')).toBe(config.inlineNames.indexOf('Emphasis') - 1);
    expect(config.inlineNames.indexOf('DrevaInlines')).toBe(config.inlineNames.indexOf('HTMLTag') + 1);
  });
});

// Every character that trim() and \s take for white space, and U+0085, which Unicode adds.
const WHITE_SPACE = [
  '\t',
  '\n',
  '\v',
  '\f',
  '\r',
  ' ',
  '\u0085',
  '\u00a0',
  '\u1680',
  '\u2000',
  '\u2001',
  '\u2002',
  '\u2003',
  '\u2004',
  '\u2005',
  '\u2006',
  '\u2007',
  '\u2008',
  '\u2009',
  '\u200a',
  '\u2028',
  '\u2029',
  '\u202f',
  '\u205f',
  '\u3000',
  '\ufeff',
];

/** Builds the editor state of a document and types text into it, checking the tree each time. */
function typeEverywhere(doc: string, text: string): void {
  const extensions = editorMarkdown(markdownHtml);
  const built = EditorState.create({ doc, extensions });
  ensureSyntaxTree(built, built.doc.length, 5000);
  // Character by character from the empty document, as a user types it.
  let state = EditorState.create({ doc: '', extensions });
  for (const ch of doc + text) {
    state = state.update({ changes: { from: state.doc.length, insert: ch } }).state;
    ensureSyntaxTree(state, state.doc.length, 5000);
  }
  const length = built.doc.length;
  for (let at = 0; at <= length; at += 1 + Math.floor(length / 8)) {
    const typed = built.update({ changes: { from: at, insert: text } }).state;
    ensureSyntaxTree(typed, typed.doc.length, 5000);
  }
}

describe('editor grammar and unusual text', () => {
  const around = (w: string) => [
    `::: tip${w}x${w}k="v"${w}`,
    `:::${w}`,
    `${w}:::${w}tip`,
    `$$${w}\nx\n${w}$$${w}`,
    `%%%${w}\n${w}%%%`,
    `@t${w}@u`,
    `[[a${w}]] {${w}} ==${w}== [!NOTE]${w}`,
    `\`\`\`js${w}t="a"${w}:f\n\`\`\``,
    `---${w}\nx\n---${w}`,
  ];
  it.each(WHITE_SPACE.map((w) => [w.codePointAt(0)!.toString(16).padStart(4, '0'), w]))(
    'U+%s builds and updates the editor around every marker',
    (_, w) => {
      for (const doc of around(w)) typeEverywhere(doc, w);
      // A container line keeps its parts whatever white space separates them (U+0085 is no
      // white space to JavaScript, so it joins the words).
      if (w === '\n' || w === '\r' || !/\s/.test(w)) return;
      expect(parser.parse(`::: tip${w}x${w}k="v"`).toString()).toBe(
        'Document(Paragraph(DrevaInlineContainer(DrevaContainerMark,DrevaContainerType,DrevaContainerParam,DrevaContainerKey,DrevaContainerValue)))',
      );
    },
  );

  it('parses random mixes of markers, white space and odd characters without throwing', () => {
    const pieces = [
      ...[':::', '::::', '$$', '$', '%%%', '%%', '---', '==', '!!', '[[', ']]', '[!', '!video[', '!frame['],
      ...['@', '{', '}', '"', '=', 'k="v"', ':f', '```', '~~~', '>', '- ', '1. ', '#', '|', '\\', '`'],
      ...['tip', 'x', '\ud83d\ude00', '\ud800', '\u0000', '\u200b', ...WHITE_SPACE],
    ];
    for (let seed = 1; seed <= 300; seed++) {
      const next = seededRandom(seed);
      let doc = '';
      for (let n = 1 + Math.floor(next() * 40); n > 0; n--) doc += pieces[Math.floor(next() * pieces.length)];
      try {
        parser.parse(doc);
      } catch (error) {
        throw new Error(`seed ${seed}: ${JSON.stringify(doc)}`, { cause: error });
      }
    }
  });
});

/** The deepest nesting of TREE's nodes, walked without recursion. */
function treeDepth(tree: Tree): number {
  const cursor = tree.cursor();
  let depth = 0;
  let deepest = 0;
  for (;;) {
    if (cursor.firstChild()) {
      deepest = Math.max(deepest, ++depth);
      continue;
    }
    while (!cursor.nextSibling()) {
      if (!cursor.parent()) return deepest;
      depth--;
    }
  }
}

describe('editor grammar and documents that froze the window', () => {
  it.each(FREEZE_DOCUMENTS.map((doc) => [doc.name, doc]))(
    '%s parses, takes a keystroke in the middle and highlights without throwing or nesting past the cap',
    (_, doc) => {
      const text = doc.build();
      const at = doc.editAt(text);
      const tree = parser.parse(text);
      const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [
        { fromA: at, toA: at, fromB: at, toB: at + 1 },
      ]);
      const edited = parser.parse(text.slice(0, at) + 'x' + text.slice(at), fragments);
      for (const t of [tree, edited]) {
        expect(treeDepth(t)).toBeLessThanOrEqual(2 * MAX_BLOCK_NESTING + 4);
        expect(() => highlightTree(t, editorHighlightStyle, () => {})).not.toThrow();
      }
    },
  );

  it('stops opening quotes and lists at the cap and keeps the rest of the line as text', () => {
    const quotes = parser.parse('>'.repeat(MAX_BLOCK_NESTING + 10) + ' a');
    // The quotes, and the paragraph in the innermost one.
    expect(treeDepth(quotes)).toBe(MAX_BLOCK_NESTING + 1);
    const lists = parser.parse('- '.repeat(MAX_BLOCK_NESTING + 10) + 'a');
    expect(lists.toString()).toMatch(/Paragraph\)+$/);
  });

  it('pairs the marks inside each piece of a long paragraph', () => {
    const text = 'a *b* [c](d) '.repeat(3 * INLINE_PIECE);
    const names = new Map<string, number>();
    parser.parse(text).iterate({ enter: (n) => void names.set(n.name, (names.get(n.name) ?? 0) + 1) });
    expect(names.get('Emphasis')).toBe(3 * INLINE_PIECE);
    expect(names.get('Link')).toBe(3 * INLINE_PIECE);
  });

  describe('an edit in a long paragraph', () => {
    const words = 'lantern *orchard* granite `meadow` harbour [thistle](x) copper willow ember ';
    const long = words.repeat(Math.ceil((12 * INLINE_PIECE) / words.length));
    // Each row: where the edit goes, what it takes out and what it puts in.
    const edits: [string, (text: string) => number, number, string][] = [
      ['a word near the start', () => 40, 0, 'x'],
      ['a mark in the middle that pairs with the next one', (t) => t.length >> 1, 0, '*'],
      ['a deletion of several pieces', (t) => t.length >> 2, 3 * INLINE_PIECE, ''],
      ['a paragraph break in the middle', (t) => t.length >> 1, 0, '\n\n'],
      ['the last character', (t) => t.length - 1, 1, ''],
    ];

    it.each(edits)('%s gives the tree a fresh parse gives', (_, where, taken, put) => {
      const editing = editorMarkdown(markdownHtml).language.parser;
      const fresh = editorMarkdown(markdownHtml).language.parser;
      let text = `# Title\n\n${long}\n\nafter\n`;
      let tree = editing.parse(text);
      // Twice: the second edit finds the pieces the first one left.
      for (let round = 0; round < 2; round++) {
        const at = where(text);
        const next = text.slice(0, at) + put + text.slice(at + taken);
        const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [
          { fromA: at, toA: at + taken, fromB: at, toB: at + put.length },
        ]);
        tree = editing.parse(next, fragments);
        expect(tree.toString()).toBe(fresh.parse(next).toString());
        text = next;
      }
    });

    it('reads again only the pieces around the edit', () => {
      let read = 0;
      // Asked at every character the inline parse reads.
      const counting = boundedParser(
        baseMarkdown.configure({ parseInline: [{ name: 'Reads', parse: () => (read++, -1) }] }),
      );
      const text = long.replace(/[*`[\]()]/g, 'z');
      const tree = counting.parse(text);
      read = 0;
      const at = text.length >> 1;
      const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [
        { fromA: at, toA: at, fromB: at, toB: at + 1 },
      ]);
      counting.parse(text.slice(0, at) + 'x' + text.slice(at), fragments);
      expect(read).toBeLessThan(3 * INLINE_PIECE);
    });
  });
});
