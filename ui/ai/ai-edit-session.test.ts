// @vitest-environment happy-dom
import { history, undo } from '@codemirror/commands';
import { afterEach, describe, expect, it } from 'vitest';
import { runEditorCommand } from '../commands/testing/run-command';
import { markedView } from '../commands/testing/marked-doc';
import { imageLink, lostUploadNotice, uploadingPlaceholder } from '../upload/image-link';
import { imagePasteAndDrop, uploadImageFiles } from '../upload/paste-and-drop';
import { aiEditExtensions } from './ai-edit-extensions';
import {
  acceptHunk,
  AI_RANGE_CHANGED_MESSAGE,
  rejectAllHunks,
  rejectHunk,
  startAiEdit,
} from './ai-edit-session';
import { acceptedText, type AiEditState } from './ai-edit-state';
import {
  diffView,
  fakeRunner,
  generating,
  hunksOf as hunks,
  lightTheme as theme,
  phaseOf as phase,
  pressEscape as escape,
  settle,
  testLogger as logger,
  textOf as text,
} from './testing/session-fixture';

afterEach(() => document.body.replaceChildren());

type Step = (s: Awaited<ReturnType<typeof diffView>>) => unknown;

// [case, document, answer of the request (null: the request stays open), further steps, phase, text]
const transitions: [string, string, string | null, Step[], AiEditState['phase'], string][] = [
  ['a request runs', 'a\nb\n‸', null, [], 'generating', 'a\nb\n'],
  ['an answer equal to the sent text writes nothing', 'a\nb\n‸', 'a\nb\n', [], 'idle', 'a\nb\n'],
  ['a differing answer is written', 'a\nb\n‸', 'a\nB\n', [], 'diff', 'a\nB\n'],
  ['a selection sends only its text', 'x\n⟨b⟩\ny', 'B', [], 'diff', 'x\nB\ny'],
  ['a runner failure ends it', 'a\n‸', null, [(s) => s.calls[0]!.reject(new Error('x'))], 'idle', 'a\n'],
  ['Escape while generating ends it', 'a\n‸', null, [(s) => escape(s.view)], 'idle', 'a\n'],
  [
    'accepting with hunks left',
    'a\nb\nc\nd‸',
    'A\nb\nc\nD',
    [(s) => acceptHunk(s.view, '0')],
    'diff',
    'A\nb\nc\nD',
  ],
  [
    'rejecting with hunks left',
    'a\nb\nc\nd‸',
    'A\nb\nc\nD',
    [(s) => rejectHunk(s.view, '0')],
    'diff',
    'a\nb\nc\nD',
  ],
  ['accepting the last hunk', 'a\nb‸', 'A\nb', [(s) => acceptHunk(s.view, '0')], 'idle', 'A\nb'],
  ['rejecting the last hunk', 'a\nb‸', 'A\nb', [(s) => rejectHunk(s.view, '0')], 'idle', 'a\nb'],
  ['Escape in the diff phase rejects all', 'a\nb\nc‸', 'A\nb\nC', [(s) => escape(s.view)], 'idle', 'a\nb\nc'],
  [
    'Escape after an accept rejects only the pending hunks',
    'a\nb\nc‸',
    'A\nb\nC',
    [(s) => acceptHunk(s.view, '1'), (s) => escape(s.view)],
    'idle',
    'a\nb\nC',
  ],
  [
    'a second command while hunks are pending does nothing',
    'a\n‸',
    'A\n',
    [(s) => startAiEdit(s.view, 'polish', s.runner, theme, logger)],
    'diff',
    'A\n',
  ],
];

describe('AI edit session transitions', () => {
  it.each(transitions)('%s', async (_name, marked, answer, steps, expectedPhase, expectedText) => {
    const session = generating(marked);
    if (answer !== null) session.calls[0]!.resolve(answer);
    await settle();
    for (const step of steps) {
      await step(session);
      await settle();
    }
    expect(phase(session.view)).toBe(expectedPhase);
    expect(text(session.view)).toBe(expectedText);
    expect(session.view.state.readOnly).toBe(expectedPhase !== 'idle');
    expect(session.calls).toHaveLength(1);
  });

  it('a second command while generating does nothing, and Escape aborts the request', async () => {
    const { view, runner, calls } = generating('a\n‸');
    startAiEdit(view, 'translate', runner, theme, logger);
    expect(calls).toHaveLength(1);
    expect(escape(view)).toBe(true);
    expect(calls[0]!.signal.aborted).toBe(true);
    expect(escape(view)).toBe(false);
  });

  it('drops what a stale generation delivers after Escape', async () => {
    const { view, runner, calls } = generating('a\n‸');
    escape(view);
    startAiEdit(view, 'polish', runner, theme, logger);
    calls[0]!.onStream('late', undefined);
    calls[0]!.resolve('stale\n');
    await settle();
    expect(phase(view)).toBe('generating');
    expect(text(view)).toBe('a\n');
    expect(document.querySelector('.dreva-ai-mask-partial')!.textContent).toBe('');
    calls[1]!.resolve('fresh\n');
    await settle();
    expect(text(view)).toBe('fresh\n');
  });

  it('rejecting the middle of three hunks moves only the one after it', async () => {
    const { view } = await diffView('a\nb\nc\nd\ne\n‸', 'A\nb\nCCC\nd\nE\n');
    const [first, , last] = hunks(view);
    rejectHunk(view, '1');
    expect(text(view)).toBe('A\nb\nc\nd\nE\n');
    const after = hunks(view);
    expect(after.map((h) => [h.id, h.status, h.from, h.to])).toEqual([
      ['0', 'pending', first!.from, first!.to],
      ['1', 'rejected', 4, 8],
      ['2', 'pending', last!.from - 2, last!.to - 2],
    ]);
    expect(text(view).slice(after[2]!.from, after[2]!.to)).toBe('E\n');
    rejectHunk(view, '1');
    expect(text(view)).toBe('A\nb\nc\nd\nE\n');
  });

  it('applying an answer and rejecting all restores the sent text, which a save writes meanwhile, for random texts and answers', async () => {
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31;
      return seed % n;
    };
    const words = ['a', 'b', 'c', '', '## h', '- x'];
    const lines = (count: number) => Array.from({ length: count }, () => words[random(words.length)]);
    for (let round = 0; round < 150; round++) {
      const old = lines(random(8)).join('\n') + (random(2) ? '\n' : '');
      const answer = lines(random(8)).join('\n');
      const before = 'top\n';
      const { view, calls } = generating(`${before}⟨${old}⟩`.replace('⟨⟩', '‸'));
      calls[0]!.resolve(answer);
      await settle();
      expect(acceptedText(view.state)).toBe(before + old);
      if (random(3) === 0) rejectAllHunks(view);
      else escape(view);
      expect(text(view)).toBe(before + old);
      expect(phase(view)).toBe('idle');
      view.destroy();
    }
  });

  it('refuses typing-like commands and undo while active, and undo steps through the changes afterwards', async () => {
    const { view } = await diffView('a\nb‸', 'A\nb');
    expect(undo(view)).toBe(false);
    expect(runEditorCommand(view, 'bold')).toBe(false);
    expect(text(view)).toBe('A\nb');
    acceptHunk(view, '0');
    expect(undo(view)).toBe(true);
    expect(text(view)).toBe('a\nb');
    expect(phase(view)).toBe('idle');
  });
});

describe('AI edit session under changes the program makes', () => {
  const insertAtStart = (s: { view: import('@codemirror/view').EditorView }) =>
    s.view.dispatch({ changes: { from: 0, insert: 'NEW\n' } });

  it('an edit before the selection while generating moves where the answer goes', async () => {
    const session = generating('head\n⟨b\n⟩tail\n');
    insertAtStart(session);
    session.calls[0]!.resolve('B\n');
    await settle();
    expect(text(session.view)).toBe('NEW\nhead\nB\ntail\n');
    rejectAllHunks(session.view);
    expect(text(session.view)).toBe('NEW\nhead\nb\ntail\n');
  });

  it('an edit before the hunks in the diff phase moves them', async () => {
    const session = await diffView('head\n⟨a\nb\nc\n⟩tail\n', 'A\nb\nC\n');
    insertAtStart(session);
    expect(hunks(session.view).map((h) => text(session.view).slice(h.from, h.to))).toEqual(['A\n', 'C\n']);
    rejectHunk(session.view, '1');
    rejectHunk(session.view, '0');
    expect(text(session.view)).toBe('NEW\nhead\na\nb\nc\ntail\n');
  });

  it('an edit inside the sent range drops the answer with a message', async () => {
    const session = generating('head\n⟨b\n⟩tail\n');
    session.view.dispatch({ changes: { from: 6, insert: 'x' } });
    session.calls[0]!.resolve('B\n');
    await settle();
    expect([phase(session.view), text(session.view)]).toEqual(['idle', 'head\nbx\ntail\n']);
    expect(session.notices).toEqual([AI_RANGE_CHANGED_MESSAGE]);
  });

  it.each([
    ['while generating', false],
    ['in the diff phase', true],
  ])('a whole-document replacement %s ends the session', async (_name, answered) => {
    const session = generating('a\nb\n‸');
    if (answered) session.calls[0]!.resolve('A\nb\n');
    await settle();
    const { view } = session;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: 'opened\n' } });
    expect([phase(view), view.state.readOnly, text(view)]).toEqual(['idle', false, 'opened\n']);
    expect(session.calls[0]!.signal.aborted).toBe(true);
    expect(document.querySelector('.dreva-ai-mask-global, .dreva-ai-hunk-actions')).toBeNull();
  });

  it('destroying the editor aborts the running request', () => {
    const { view, calls } = generating('a‸');
    view.destroy();
    expect(calls[0]!.signal.aborted).toBe(true);
    expect(document.querySelector('.dreva-ai-mask-global')).toBeNull();
  });
});

describe('an upload whose placeholder lies in the text an AI answer rewrites', () => {
  const placeholder = uploadingPlaceholder('x.png');
  const link = imageLink('x.png', 'https://img/x.png');
  // [case, document around the upload (‸ the placeholder line), the answer for the sent text,
  //  hunks rejected afterwards, the text at the end, whether the user was told]
  const cases: [string, string, (sent: string) => string, string[], string, boolean][] = [
    ['in an unchanged line', 'a\n‸b\n', (sent) => sent.replace('a\n', 'A\n'), [], `A\n${link}\nb\n`, false],
    [
      'in a changed line that keeps it',
      'see ‸',
      (sent) => sent.replace('see ', 'See: ').replace('\n', ' now\n'),
      [],
      `See: ${link} now\n`,
      false,
    ],
    ['in a line the answer drops', 'a\n‸b\n', () => 'A\nb\n', [], 'A\nb\n', true],
    [
      'in a changed line whose hunk is rejected',
      'see ‸',
      (sent) => sent.replace('see ', 'See: '),
      ['0'],
      `see ${link}\n`,
      false,
    ],
  ];

  it.each(cases)('%s', async (_name, marked, answerOf, rejected, expected, told) => {
    const view = markedView(marked, [history(), ...aiEditExtensions(), imagePasteAndDrop()]);
    let finish: (result: { url: string; msg: string }) => void = () => {};
    const notices: string[] = [];
    uploadImageFiles(
      [new File(['x'], 'x.png', { type: 'image/png' })],
      view,
      () => new Promise((resolve) => (finish = resolve)),
      async (message) => notices.push(message),
    );
    expect(text(view)).toContain(placeholder);
    const { runner, calls } = fakeRunner();
    startAiEdit(view, 'polish', runner, theme, logger, undefined, async () => {});
    calls[0]!.resolve(answerOf(calls[0]!.text));
    await settle();
    for (const id of rejected) rejectHunk(view, id);
    acceptAll(view);
    finish({ url: 'https://img/x.png', msg: 'x.png' });
    await settle();
    expect(text(view)).toBe(expected);
    expect(notices).toEqual(told ? [lostUploadNotice(link)] : []);
    view.destroy();
  });
});

function acceptAll(view: import('@codemirror/view').EditorView): void {
  for (const hunk of hunks(view)) if (hunk.status === 'pending') acceptHunk(view, hunk.id);
}
