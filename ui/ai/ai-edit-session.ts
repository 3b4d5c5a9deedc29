// Starting an AI edit, writing its answer as hunks, and deciding the hunks one by one.
import { EditorView, keymap } from '@codemirror/view';
import type { Logger } from '../core/logger';
import type { MessageKind } from '../host/commands';
import { invoke } from '../host/invoke';
import type { ThemeSource } from '../preview/preview-renderer';
import { carryPlaceholders } from '../upload/upload-placeholder';
import type { AiRunner } from './ai-client';
import {
  AI_IDLE,
  aiEditStateOf,
  isAiActive,
  nextGenId,
  setAiEditState,
  type AiEditState,
} from './ai-edit-state';
import { AiMaskPlugin } from './ai-mask-plugin';
import { buildDiffHunks, hasPendingHunks, type Hunk } from './line-diff';
import type { AiActionName } from './prompts';

/** Why an answer was dropped: the sent range changed while the request ran. */
export const AI_RANGE_CHANGED_MESSAGE = 'AI 结果未写入：生成期间所选内容已被修改。';

const LOG_PREFIX = '[dreva-desktop]';

/** Shows a message to the user; the host's message box by default. */
export type AiNotify = (message: string) => Promise<unknown>;

const hostNotify: AiNotify = (message) =>
  invoke('dialog_message', { message, kind: 'warning' satisfies MessageKind });

/** An answer that no longer fits the document: the range does not hold the sent text any more. */
export class AiRangeChangedError extends Error {
  constructor() {
    super(AI_RANGE_CHANGED_MESSAGE);
    this.name = 'AiRangeChangedError';
  }
}

function diffOrIdle(hunks: readonly Hunk[]): AiEditState {
  return hasPendingHunks(hunks) ? { phase: 'diff', hunks } : AI_IDLE;
}

function isCurrent(view: EditorView, genId: number): boolean {
  const state = aiEditStateOf(view.state);
  return state.phase === 'generating' && state.genId === genId;
}

/** Sends the selection (or the whole document) with the action to the runner; refused while active. */
export function startAiEdit(
  view: EditorView,
  action: AiActionName,
  runner: AiRunner,
  theme: ThemeSource,
  logger: Logger,
  prompts?: string,
  notify: AiNotify = hostNotify,
): void {
  if (isAiActive(aiEditStateOf(view.state))) return;
  const main = view.state.selection.main;
  const [from, to] = main.empty ? [0, view.state.doc.length] : [main.from, main.to];
  const original = view.state.sliceDoc(from, to);
  const genId = nextGenId();
  const abortController = new AbortController();
  view.dispatch({
    effects: setAiEditState.of({
      phase: 'generating',
      from,
      to,
      original,
      genId,
      action,
      prompts,
      abortController,
    }),
  });

  const onStream = (content: string | undefined, reasoning: string | undefined) => {
    if (!isCurrent(view, genId) || (content === undefined && reasoning === undefined)) return;
    view.plugin(AiMaskPlugin)?.setStream(content, reasoning, theme, logger);
  };
  const fail = (error: unknown) => {
    if (!isCurrent(view, genId)) return;
    view.dispatch({ effects: setAiEditState.of(AI_IDLE) });
    if (error instanceof AiRangeChangedError) {
      logger.logW(LOG_PREFIX, error.message);
      notify(error.message).catch(() => {});
    }
  };
  let pending: Promise<string>;
  try {
    pending = runner(action, original, prompts, onStream, abortController.signal);
  } catch (error) {
    fail(error);
    return;
  }
  pending
    .then((answer) => {
      if (!isCurrent(view, genId)) return;
      // The range has followed every change since the request went out.
      const current = aiEditStateOf(view.state);
      if (current.phase !== 'generating') return;
      applyAiResult(view, current.from, current.to, original, answer);
    }, fail)
    .catch(fail);
}

/** Writes the answer over `from`..`to` and enters the diff phase; idle when nothing changed. */
export function applyAiResult(
  view: EditorView,
  from: number,
  to: number,
  sent: string,
  result: string,
): void {
  if (to > view.state.doc.length || view.state.sliceDoc(from, to) !== sent) throw new AiRangeChangedError();
  const hunks = buildDiffHunks(sent, result, from);
  if (result === sent || hunks.length === 0) {
    view.dispatch({ effects: setAiEditState.of(AI_IDLE) });
    return;
  }
  // Only the changed lines are written: what lies in unchanged lines (an upload's placeholder,
  // marks) keeps its place. Hunk positions are those of the written text, so the old ones trail
  // by what the hunks before them added.
  let shift = 0;
  const rewrites = hunks.map((hunk) => {
    const start = hunk.from - shift;
    shift += hunk.result.length - hunk.original.length;
    return { from: start, to: start + hunk.original.length, at: hunk.from, text: hunk.result };
  });
  view.dispatch({
    changes: rewrites.map(({ from: f, to: t, text }) => ({ from: f, to: t, insert: text })),
    effects: [
      ...carryPlaceholders(view.state, rewrites),
      setAiEditState.of({ phase: 'diff', hunks }),
      EditorView.scrollIntoView(from, { y: 'center' }),
    ],
  });
}

function diffHunks(view: EditorView): readonly Hunk[] | null {
  const state = aiEditStateOf(view.state);
  return state.phase === 'diff' ? state.hunks : null;
}

/** Keeps a hunk's new lines; the session ends with the last pending hunk. */
export function acceptHunk(view: EditorView, id: string): void {
  const hunks = diffHunks(view);
  if (!hunks) return;
  const next = hunks.map((h) => (h.id === id ? { ...h, status: 'accepted' as const } : h));
  view.dispatch({ effects: setAiEditState.of(diffOrIdle(next)) });
}

/** Writes a pending hunk's old lines back and moves the pending hunks after it. */
export function rejectHunk(view: EditorView, id: string): void {
  const hunks = diffHunks(view);
  const hunk = hunks?.find((h) => h.id === id && h.status === 'pending');
  if (!hunks || !hunk) return;
  const delta = hunk.original.length - (hunk.to - hunk.from);
  const next = hunks.map((h): Hunk => {
    if (h === hunk) return { ...h, status: 'rejected' };
    if (h.status === 'pending' && h.from >= hunk.to) return { ...h, from: h.from + delta, to: h.to + delta };
    return h;
  });
  const rewrite = { from: hunk.from, to: hunk.to, at: hunk.from, text: hunk.original };
  view.dispatch({
    changes: { from: hunk.from, to: hunk.to, insert: hunk.original },
    effects: [...carryPlaceholders(view.state, [rewrite]), setAiEditState.of(diffOrIdle(next))],
  });
}

/** Rejects every pending hunk, the last first, one change each. */
export function rejectAllHunks(view: EditorView): void {
  const hunks = diffHunks(view);
  if (!hunks) return;
  const pending = hunks.filter((h) => h.status === 'pending').sort((a, b) => b.from - a.from);
  for (const { id } of pending) rejectHunk(view, id);
}

/** Escape cancels a running request or rejects the pending hunks; otherwise the key goes on. */
export const aiEscapeKeymap = keymap.of([
  {
    key: 'Escape',
    run(view) {
      const state = aiEditStateOf(view.state);
      if (state.phase === 'generating') {
        state.abortController.abort();
        view.dispatch({ effects: setAiEditState.of(AI_IDLE) });
        return true;
      }
      if (state.phase === 'diff') {
        rejectAllHunks(view);
        return true;
      }
      return false;
    },
  },
]);
