import type { AstNode } from '../markdown';
import type { ShownCode } from './preview-dialect';

// The code element where the renderer writes it: a document's markup nested into the block by
// the HTML parser (an unclosed formatting element is opened again inside what follows) is not
// on this path.
const CODE = ':scope > .dreva-code-block__panel > .dreva-code-block__body > pre > code[data-dreva-code]';

// The lines a code block element shows, or null when it has no code element of the renderer's.
function shownLines(block: Element): string[] | null {
  const code = block.querySelector(CODE);
  if (!code) return null;
  return Array.from(
    code.querySelectorAll(':scope > .dreva-code-block__line'),
    (line) => line.textContent ?? '',
  );
}

// Whether a code node's source renders as these lines.
function showsAs(code: ShownCode, value: string, lines: readonly string[]): boolean {
  const source = value.split('\n');
  return source.length === lines.length && source.every((line, i) => code.showsLine(line, lines[i]));
}

/**
 * The source text between the fences of the fenced code block that `block` (an element with class
 * "dreva-code-block") shows, looked up in `top`, the tree of the top-level block holding it; null
 * when no fenced code block of that tree is shown there. A document can shape what an element
 * shows, but not which code nodes its tree has: the element is matched by the id the renderer
 * wrote on it, else (an element kept from an earlier render of the same HTML carries the ids of
 * that render below its top) by showing exactly the lines of one of the tree's code blocks.
 */
export function codeSourceIn(top: AstNode, block: Element, code: ShownCode): string | null {
  const id = block.getAttribute('data-hash');
  // The sources of the tree's code blocks shown as code, in order.
  const sources: string[] = [];
  const walk = (node: AstNode): AstNode | undefined => {
    if (id && node.props?.id === id) return node;
    const source = code.source(node);
    if (source !== null) sources.push(source);
    for (const child of node.children ?? []) {
      const found = walk(child);
      if (found) return found;
    }
    return undefined;
  };
  const named = walk(top);
  if (named) return code.source(named);
  const lines = shownLines(block);
  if (!lines) return null;
  return sources.find((source) => showsAs(code, source, lines)) ?? null;
}
