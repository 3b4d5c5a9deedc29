import type { EditorView } from '@codemirror/view';
import type { EditorCommand } from './editor-command';
import {
  insertBlock,
  isWrapped,
  replaceMainSelection,
  separatedBlockLead,
  setLinePrefix,
  toggleWrap,
  toggleWrapPerLine,
} from './primitives';

/** Wraps the selection in markers (or line by line), toggling them off again. */
export class WrapCommand implements EditorCommand {
  constructor(
    readonly before: string,
    readonly after: string,
    readonly placeholder = '',
    readonly perLine = false,
  ) {}

  execute(view: EditorView): boolean {
    (this.perLine ? toggleWrapPerLine : toggleWrap)(view, this.before, this.after, this.placeholder);
    return true;
  }
}

/** Sets a prefix in front of the cursor line. */
export class LinePrefixCommand implements EditorCommand {
  constructor(readonly prefix: string) {}

  execute(view: EditorView): boolean {
    return setLinePrefix(view, this.prefix);
  }
}

/** Makes the cursor line a heading of the given level. */
export class HeadingCommand extends LinePrefixCommand {
  constructor(readonly level: number) {
    super('#'.repeat(level) + ' ');
  }
}

/** Inserts a fixed block with a part of it selected. */
export class SnippetCommand implements EditorCommand {
  constructor(
    readonly snippet: string,
    readonly selectFrom: number,
    readonly selectEnd: number,
  ) {}

  execute(view: EditorView): boolean {
    insertBlock(view, this.snippet, this.selectFrom, this.selectEnd);
    return true;
  }
}

/** Inserts a thematic break on a line of its own, the cursor after it. */
export class HorizontalRuleCommand implements EditorCommand {
  execute(view: EditorView): boolean {
    // "---" under a line of text would make that line a heading: a blank line goes between.
    const block = separatedBlockLead(view) + '---\n';
    replaceMainSelection(view, block, block.length);
    return true;
  }
}

const COMMENT_OPEN = '%%%\n';
const COMMENT_CLOSE = '\n%%%';

/** Wraps the selection in a comment block whose fences stand on lines of their own. */
export class CommentBlockCommand implements EditorCommand {
  execute(view: EditorView): boolean {
    const { state } = view;
    const { from, to, empty } = state.selection.main;
    const text = state.sliceDoc(from, to);
    if (!empty && isWrapped(text, COMMENT_OPEN, COMMENT_CLOSE)) {
      toggleWrap(view, COMMENT_OPEN, COMMENT_CLOSE);
      return true;
    }
    // A fence inside a line is no fence: an unclosed comment would hide the rest of the document.
    const lead = from > state.doc.lineAt(from).from ? '\n' : '';
    const tail = to < state.doc.lineAt(to).to ? '\n' : '';
    const inner = empty ? '注释' : text;
    const start = lead.length + COMMENT_OPEN.length;
    replaceMainSelection(
      view,
      lead + COMMENT_OPEN + inner + COMMENT_CLOSE + tail,
      start,
      start + inner.length,
    );
    return true;
  }
}

/** The format commands by id, in the order of the command table. */
export const formatCommands: readonly (readonly [string, EditorCommand])[] = [
  ['bold', new WrapCommand('**', '**', '文本')],
  ['italic', new WrapCommand('*', '*', '文本')],
  ['strikethrough', new WrapCommand('~~', '~~', '文本')],
  ['code', new WrapCommand('`', '`', 'code')],
  ['highlight', new WrapCommand('==', '==', '高亮')],
  ['highlightNote', new WrapCommand('==', '=={.note}', '高亮')],
  ['highlightTip', new WrapCommand('==', '=={.tip}', '高亮')],
  ['highlightWarning', new WrapCommand('==', '=={.warning}', '高亮')],
  ['highlightCaution', new WrapCommand('==', '=={.caution}', '高亮')],
  ['highlightDanger', new WrapCommand('==', '=={.danger}', '高亮')],
  ['highlightImportant', new WrapCommand('==', '=={.important}', '高亮')],
  ['spoiler', new WrapCommand('!!', '!!', '剧透')],
  ['sup', new WrapCommand('^', '^', '上标')],
  ['sub', new WrapCommand('~', '~', '下标')],
  ['comment', new WrapCommand('%%', '%%', '注释', true)],
  ['math', new WrapCommand('$', '$', 'E=mc^2')],
  ['heading1', new HeadingCommand(1)],
  ['heading2', new HeadingCommand(2)],
  ['heading3', new HeadingCommand(3)],
  ['heading4', new HeadingCommand(4)],
  ['heading5', new HeadingCommand(5)],
  ['heading6', new HeadingCommand(6)],
  ['blockquote', new LinePrefixCommand('> ')],
  ['unorderedList', new LinePrefixCommand('- ')],
  ['orderedList', new LinePrefixCommand('1. ')],
  ['horizontalRule', new HorizontalRuleCommand()],
  ['taskList', new SnippetCommand('- [ ] 任务', 6, 8)],
  ['taskInProgress', new SnippetCommand('- [/] 进行中', 6, 9)],
  ['taskDeferred', new SnippetCommand('- [>] 延期', 6, 8)],
  ['taskEarly', new SnippetCommand('- [<] 提前', 6, 8)],
  ['taskCancelled', new SnippetCommand('- [-] 已取消', 6, 9)],
  ['taskUrgent', new SnippetCommand('- [!] 紧急', 6, 8)],
  ['taskDone', new SnippetCommand('- [x] 已完成', 6, 9)],
];

/** The two block commands that close the editing part of the command table. */
export const trailingFormatCommands: readonly (readonly [string, EditorCommand])[] = [
  ['mathBlock', new SnippetCommand('$$\nE = mc^2\n$$\n', 3, 11)],
  ['commentBlock', new CommentBlockCommand()],
];
