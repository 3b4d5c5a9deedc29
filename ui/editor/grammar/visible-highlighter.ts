import { syntaxTree } from '@codemirror/language';
import { Prec, RangeSetBuilder } from '@codemirror/state';
import {
  Decoration,
  type DecorationSet,
  type EditorView,
  ViewPlugin,
  type ViewUpdate,
} from '@codemirror/view';
import { NodeProp, Tree, type TreeBuffer } from '@lezer/common';
import { type Highlighter, highlightTree } from '@lezer/highlight';

// A Markdown document is one root with every block as its child, and the tree highlighter walks
// those children one by one from the first: in the middle of a long document that walk cost more
// than the rest of a keystroke. Highlighting a root that holds only the blocks in view gives the
// same spans for the same range.

function collect(
  tree: Tree,
  offset: number,
  from: number,
  to: number,
  children: (Tree | TreeBuffer)[],
  positions: number[],
): void {
  for (let i = 0; i < tree.children.length; i++) {
    const child = tree.children[i]!;
    const start = offset + tree.positions[i]!;
    if (start >= to) break;
    if (start + child.length <= from) continue;
    // Balancing nodes are not part of the syntax (nested languages hang on named nodes only).
    if (child instanceof Tree && child.type.isAnonymous) {
      collect(child, start, from, to, children, positions);
    } else {
      children.push(child);
      positions.push(start);
    }
  }
}

/** A root like `tree`'s holding only its top-level nodes that overlap from..to. */
export function treeWindow(tree: Tree, from: number, to: number): Tree {
  if (tree.prop(NodeProp.mounted)) return tree;
  const children: (Tree | TreeBuffer)[] = [];
  const positions: number[] = [];
  collect(tree, 0, from, to, children, positions);
  return new Tree(tree.type, children, positions, tree.length, tree.propValues);
}

/**
 * Syntax highlighting of the visible ranges, as the language package's highlighter draws it (the
 * same marks, the same precedence, and the same mapping while the parse has not reached the end
 * of the viewport), over the blocks in view alone.
 */
export function visibleHighlighter(highlighter: Highlighter) {
  const marks = new Map<string, Decoration>();
  const mark = (cls: string) => {
    let deco = marks.get(cls);
    if (!deco) marks.set(cls, (deco = Decoration.mark({ class: cls })));
    return deco;
  };
  const build = (view: EditorView, tree: Tree): DecorationSet => {
    if (!tree.length) return Decoration.none;
    const builder = new RangeSetBuilder<Decoration>();
    for (const { from, to } of view.visibleRanges) {
      highlightTree(
        treeWindow(tree, from, to),
        highlighter,
        (a, b, cls) => builder.add(a, b, mark(cls)),
        from,
        to,
      );
    }
    return builder.finish();
  };
  return Prec.high(
    ViewPlugin.fromClass(
      class {
        tree: Tree;
        decorations: DecorationSet;
        decoratedTo: number;

        constructor(view: EditorView) {
          this.tree = syntaxTree(view.state);
          this.decorations = build(view, this.tree);
          this.decoratedTo = view.viewport.to;
        }

        update(update: ViewUpdate) {
          const tree = syntaxTree(update.state);
          const { viewport } = update.view;
          const decoratedTo = update.changes.mapPos(this.decoratedTo, 1);
          // While the parse is short of the viewport's end, keep the marks the older tree gave.
          if (tree.length < viewport.to && tree.type === this.tree.type && decoratedTo >= viewport.to) {
            this.decorations = this.decorations.map(update.changes);
            this.decoratedTo = decoratedTo;
          } else if (tree !== this.tree || update.viewportChanged) {
            this.tree = tree;
            this.decorations = build(update.view, tree);
            this.decoratedTo = viewport.to;
          }
        }
      },
      { decorations: (plugin) => plugin.decorations },
    ),
  );
}
