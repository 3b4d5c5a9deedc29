// @vitest-environment happy-dom
import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { Logger } from '../core/logger';
import { MarkdownTransformer } from '../markdown/transformer';
import { replaceFrontmatter } from './primitives';
import { runEditorCommand } from './testing/run-command';
import { markedText, markedView } from './testing/marked-doc';
import { DEFAULT_TABLES } from '../dialect/tables';

// (document with its selection, command) -> (document with its selection); "‸" a cursor, "⟨…⟩" a selection.
const cases: [string, string, string][] = [
  ['abc‸', 'bold', 'abc**⟨文本⟩**'],
  ['abc ⟨def⟩', 'bold', 'abc **⟨def⟩**'],
  ['a ⟨**b**⟩ c', 'bold', 'a ⟨b⟩ c'],
  ['a **⟨b⟩** c', 'bold', 'a ****⟨b⟩**** c'],
  ['⟩x⟨', 'italic', '*⟨x⟩*'],
  ['‸', 'strikethrough', '~~⟨文本⟩~~'],
  ['‸', 'code', '`⟨code⟩`'],
  ['⟨x⟩', 'highlightNote', '==⟨x⟩=={.note}'],
  ['⟨==x=={.note}⟩', 'highlightNote', '⟨x⟩'],
  ['‸', 'highlightDanger', '==⟨高亮⟩=={.danger}'],
  ['‸', 'spoiler', '!!⟨剧透⟩!!'],
  ['‸', 'sup', '^⟨上标⟩^'],
  ['‸', 'sub', '~⟨下标⟩~'],
  ['‸', 'math', '$⟨E=mc^2⟩$'],
  ['⟨😀⟩', 'bold', '**⟨😀⟩**'],
  // Per line: the empty line stays, the selection keeps its start in front of the first marker.
  ['a⟨b\ncd\n\nef⟩', 'comment', 'a⟨%%b%%\n%%cd%%\n\n%%ef%%⟩'],
  ['⟨%%ab%%\n%%cd%%⟩', 'comment', '⟨ab\ncd⟩'],
  ['⟨x\n%%\ny⟩', 'comment', '⟨%%x%%\n%%%%%%\n%%y%%⟩'],
  ['ab‸', 'comment', 'ab%%⟨注释⟩%%'],
  ['### Ti‸tle', 'heading2', '## Ti‸tle'],
  ['#‸## Title', 'heading1', '# ‸Title'],
  ['####### x‸', 'heading1', '# ####### x‸'],
  ['a⟨b\nc⟩d', 'heading1', 'ab\n# c‸d'],
  ['- it‸em', 'blockquote', '> - it‸em'],
  ['> q‸', 'blockquote', '> > q‸'],
  ['‸x', 'unorderedList', '- ‸x'],
  ['# ‸x', 'orderedList', '1. ‸x'],
  // A rule under a text line would underline it into a heading.
  ['abc‸def', 'horizontalRule', 'abc\n\n---\n‸def'],
  ['abc\n‸', 'horizontalRule', 'abc\n\n---\n‸'],
  ['‸', 'horizontalRule', '---\n‸'],
  ['‸abc', 'horizontalRule', '\n---\n‸abc'],
  ['x\n\n‸', 'horizontalRule', 'x\n\n---\n‸'],
  ['ab ⟨cd⟩', 'taskList', 'ab \n- [ ] ⟨任务⟩'],
  ['⟨ab⟩ cd', 'taskList', '- [ ] ⟨任务⟩ cd'],
  ['‸', 'taskList', '- [ ] ⟨任务⟩'],
  ['‸', 'taskCancelled', '- [-] ⟨已取消⟩'],
  ['x‸', 'taskDone', 'x\n- [x] ⟨已完成⟩'],
  ['ab‸', 'mathBlock', 'ab\n$$\n⟨E = mc^2⟩\n$$\n'],
  // Comment fences stand on lines of their own, or the comment would run to the end of the document.
  ['abc‸def', 'commentBlock', 'abc\n%%%\n⟨注释⟩\n%%%\ndef'],
  ['a⟨b⟩c', 'commentBlock', 'a\n%%%\n⟨b⟩\n%%%\nc'],
  ['‸', 'commentBlock', '%%%\n⟨注释⟩\n%%%'],
  ['⟨%%%\nabc\n%%%⟩', 'commentBlock', '⟨abc⟩'],
];

describe('format commands', () => {
  it.each(cases)('%j with %s gives %j', (before, id, after) => {
    const view = markedView(before);
    expect(runEditorCommand(view, id)).toBe(true);
    expect(markedText(view)).toBe(after);
    view.destroy();
  });

  it('write blocks the preview reads as meant', () => {
    const transformer = new MarkdownTransformer({ tables: DEFAULT_TABLES });
    const render = (marked: string, id: string) => {
      const view = markedView(marked);
      runEditorCommand(view, id);
      const html = transformer.render(transformer.parse(view.state.doc.toString()));
      view.destroy();
      return html;
    };
    const rule = render('abc‸', 'horizontalRule');
    expect(rule).toMatch(/<hr/);
    expect(rule).not.toMatch(/<h2/);
    const comment = render('abc‸def\n\nmore', 'commentBlock');
    expect(comment).not.toContain('注释');
    expect(comment).toMatch(/<p[^>]*>def<\/p>[\s\S]*<p[^>]*>more<\/p>/);
  });
});

describe('replaceFrontmatter', () => {
  const block = '---\nb: 2\n---\n\n';
  it.each([
    ['---\na: 1\n---\n\n\nbody', '‸---\nb: 2\n---\n\nbody'],
    ['body', '‸---\nb: 2\n---\n\nbody'],
    ['---\n---\nbody', '‸---\nb: 2\n---\n\n---\n---\nbody'],
  ])('%j', (doc, after) => {
    const view = markedView(doc + '‸');
    replaceFrontmatter(view, block);
    expect(markedText(view)).toBe(after);
    view.destroy();
  });
});

describe('runEditorCommand', () => {
  const themes = {
    ids: ['default', 'github'],
    calls: [] as string[],
    list() {
      return this.ids;
    },
    setTheme(id: string) {
      this.calls.push(id);
    },
  };
  const ctx = { theme: themes as never, logger: new Logger() };

  it.each([
    ['an unknown id', 'nope', undefined, false, 'ab‸'],
    ['a prototype key', 'toString', undefined, false, 'ab‸'],
    ['__proto__', '__proto__', undefined, false, 'ab‸'],
    ['a listed theme', 'theme-github', undefined, true, 'ab‸'],
    ['an unlisted theme', 'theme-notion', undefined, false, 'ab‸'],
    ['setTheme with a listed id', 'setTheme', { id: 'github' }, true, 'ab‸'],
    ['setTheme with an unlisted id', 'setTheme', { id: 'vue' }, false, 'ab‸'],
    ['setTheme without payload', 'setTheme', undefined, false, 'ab‸'],
  ])('%s', (_name, id, payload, result, after) => {
    const view = markedView('ab‸');
    themes.calls = [];
    expect(runEditorCommand(view, id, payload, ctx)).toBe(result);
    expect(markedText(view)).toBe(after);
    expect(themes.calls).toEqual(result ? ['github'] : []);
    // An id the table does not hold leaves the editor's focus alone.
    if (id === 'nope') expect(view.focusCalls).toBe(0);
    view.destroy();
  });

  it('runs a plain command without a context and focuses the editor first', () => {
    const view = markedView('ab‸');
    expect(runEditorCommand(view, 'bold')).toBe(true);
    expect(view.focusCalls).toBe(1);
    expect(markedText(view)).toBe('ab**⟨文本⟩**');
    view.destroy();
  });

  it('changes nothing while the document is read-only, but still switches themes', () => {
    const view = markedView('ab‸', [EditorState.readOnly.of(true)]);
    expect(runEditorCommand(view, 'bold')).toBe(false);
    expect(runEditorCommand(view, 'insertText', 'x')).toBe(false);
    expect(markedText(view)).toBe('ab‸');
    expect(runEditorCommand(view, 'theme-github', undefined, ctx)).toBe(true);
    view.destroy();
  });
});

describe('insertText', () => {
  it.each([
    ['text over a selection', 'a⟨xyz⟩b', 'abc', true, 'a⟨abc⟩b'],
    ['text at a cursor', 'a‸b', 'abc', true, 'a‸abcb'],
    ['a record with one offset', '‸', { text: '[]()', selectFrom: 1 }, true, '[‸]()'],
    ['a record with a range', 'x‸', { text: 'abcd', selectFrom: 1, selectTo: 3 }, true, 'xa⟨bc⟩d'],
    ['a record without offsets', '‸', { text: 'ab' }, true, '‸ab'],
    ['an offset past the text', '‸', { text: 'ab', selectFrom: 3 }, false, '‸'],
    ['a negative offset', '‸', { text: 'ab', selectFrom: -1 }, false, '‸'],
    ['a fractional offset', '‸', { text: 'ab', selectFrom: 0.5 }, false, '‸'],
    ['an end past the text', '‸', { text: 'ab', selectFrom: 0, selectTo: 9 }, false, '‸'],
    ['an empty text in a record', '‸', { text: '' }, false, '‸'],
    ['a number', '‸', 5, false, '‸'],
    ['no payload', '‸', undefined, false, '‸'],
  ])('%s', (_name, before, payload, result, after) => {
    const view = markedView(before);
    expect(runEditorCommand(view, 'insertText', payload)).toBe(result);
    expect(markedText(view)).toBe(after);
    view.destroy();
  });
});
