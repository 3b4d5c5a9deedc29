import { syntaxTree } from '@codemirror/language';
import { RangeSetBuilder } from '@codemirror/state';
import {
  Decoration,
  type DecorationSet,
  type EditorView,
  ViewPlugin,
  type ViewUpdate,
} from '@codemirror/view';
import { treeWindow } from './visible-highlighter';

const keyMark = Decoration.mark({ class: 'cm-ext-codeinfo-key' });
const valueMark = Decoration.mark({ class: 'cm-ext-codeinfo-value' });
const flagMark = Decoration.mark({ class: 'cm-ext-codeinfo-flag' });

// key="value" or :flag, whichever comes first from the scan position.
const INFO_TOKEN = /([A-Za-z0-9_-]+)="([^"]*)"|:[A-Za-z0-9_-]+/g;
// The blocks a fenced code block can sit in, and the block itself: nothing else is entered, so
// the walk skips the inline content of every paragraph in view; the blocks above the view are
// not stepped through at all (see treeWindow).
const HOLDS_CODE_INFO = new Set([
  'Document',
  'Blockquote',
  'BulletList',
  'OrderedList',
  'ListItem',
  'FencedCode',
]);

function build(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const tree = syntaxTree(view.state);
  for (const { from, to } of view.visibleRanges) {
    treeWindow(tree, from, to).iterate({
      from,
      to,
      enter(node) {
        if (node.name !== 'CodeInfo') return HOLDS_CODE_INFO.has(node.name);
        const text = view.state.sliceDoc(node.from, node.to);
        for (const m of text.matchAll(INFO_TOKEN)) {
          const at = node.from + m.index;
          if (m[1] === undefined) {
            builder.add(at, at + m[0].length, flagMark);
          } else {
            const valueFrom = at + m[1].length + 2;
            builder.add(at, at + m[1].length, keyMark);
            if (m[2] !== '') builder.add(valueFrom, valueFrom + m[2].length, valueMark);
          }
        }
      },
    });
  }
  return builder.finish();
}

/** Marks the key="value" pairs and colon flags inside fenced-code info strings. */
export const codeInfoHighlighter = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;

    constructor(view: EditorView) {
      this.decorations = build(view);
    }

    update(update: ViewUpdate) {
      // Large documents finish parsing in the background; rebuild then too, or the marks of the
      // late part would stay missing until the next scroll.
      const treeChanged = syntaxTree(update.startState) !== syntaxTree(update.state);
      if (update.docChanged || update.viewportChanged || treeChanged) this.decorations = build(update.view);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);
