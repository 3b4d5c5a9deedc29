import { readFileSync } from 'node:fs';
import { parseFragment } from 'parse5';
import { describe, expect, it } from 'vitest';
import { isInvisible, type AstNode } from '../../markdown/ast';
import { MarkdownTransformer } from '../../markdown/transformer';
import { DEFAULT_TABLES } from '../tables';

// One document with every construct of the engine and the dialect, rendered as the preview does.
const SAMPLE = readFileSync(new URL('./every-construct.md', import.meta.url), 'utf8');

// The entity parser yields "text" nodes; every other parser leaves nodes of its own type.
const NO_NODES_OF_OWN_TYPE: ReadonlySet<string> = new Set(['entity']);

type Parse5Node = {
  nodeName: string;
  data?: string;
  value?: string;
  attrs?: { name: string; value: string }[];
};

/** What the browser sees at the top level: elements with their data-hash, and comments. */
function topLevel(html: string): string[] {
  const fragment = parseFragment(html) as unknown as { childNodes: Parse5Node[] };
  return fragment.childNodes.flatMap((node) => {
    if (node.nodeName === '#text') return (node.value ?? '').trim() === '' ? [] : [`text ${node.value}`];
    if (node.nodeName === '#comment') return [`comment ${node.data}`];
    const hash = node.attrs?.find((attr) => attr.name === 'data-hash')?.value;
    return [hash === undefined ? `${node.nodeName} without data-hash` : `element ${hash}`];
  });
}

const normaliseNames = (html: string) => html.replace(/dreva-(tabs|collapse)-\d+/g, 'dreva-$1-N');

function nodeTypes(node: AstNode, into = new Set<string>()): Set<string> {
  into.add(node.type);
  const nested = [node.children ?? [], ...Object.values(node.props ?? {}).filter(Array.isArray)];
  for (const child of nested.flat(2)) {
    if (child && typeof child === 'object' && 'type' in child) nodeTypes(child as AstNode, into);
  }
  return into;
}

describe('a document using every construct', () => {
  const transformer = new MarkdownTransformer({
    tables: DEFAULT_TABLES,
    renderOptions: { sourceLineMap: true },
    syntaxOptions: { code: { enhanced: true, mermaidApiHost: false, echartsApiHost: false } },
  });
  const root = transformer.parse(SAMPLE);
  const blocks = root.children ?? [];
  const rendered = blocks.map((block) => (isInvisible(block) ? '' : transformer.renderBlock(block, root)));

  it('really uses every registered parser', () => {
    const used = nodeTypes(root);
    const registered = [
      ...transformer.registry.getInlineParsers(),
      ...transformer.registry.getBlockParsers(),
    ];
    const unused = registered.map((parser) => parser.type).filter((type) => !used.has(type));
    expect(unused.filter((type) => !NO_NODES_OF_OWN_TYPE.has(type))).toEqual([]);
  });

  it('gives one root element with data-hash per visible block; empty blocks give none, comments stay', () => {
    const expected = blocks.flatMap((block, i) => {
      const html = rendered[i];
      if (html === '') return [];
      if (block.props?.synthesized === true) return [`${topLevel(html)[0]?.split(' ')[0]} without data-hash`];
      if (block.type === 'html_block' && /^<(!--|\?)/.test(html)) {
        expect(html).toBe(SAMPLE.split('\n').find((line) => line === html));
        return [`comment ${html.startsWith('<!--') ? html.slice(4, -3) : html.slice(1, -1)}`];
      }
      return [`element ${block.props?.id}`];
    });
    expect(topLevel(transformer.render(root))).toEqual(expected);
  });

  it('renders each block on its own as it stands in the whole document', () => {
    const alone = rendered.filter((html) => html !== '').join('\n') + '\n';
    expect(normaliseNames(transformer.render(root))).toBe(normaliseNames(alone));
  });

  it('renders nothing for comment blocks, empty math blocks and invisible blocks', () => {
    const silent = blocks.filter((_, i) => rendered[i] === '').map((block) => block.type);
    expect(new Set(silent)).toEqual(
      new Set([
        'frontmatter',
        'blank_line',
        'linkReferenceDef',
        'footnote_def',
        'math_block',
        'comment_block',
      ]),
    );
  });
});
