// A real editor view with the AI edit session installed and a runner the test answers by hand.
import { history } from '@codemirror/commands';
import { runScopeHandlers, type EditorView } from '@codemirror/view';
import { markedView } from '../../commands/testing/marked-doc';
import { Logger } from '../../core/logger';
import type { AiRunner, AiStreamCallback } from '../ai-client';
import { aiEditExtensions } from '../ai-edit-extensions';
import { startAiEdit } from '../ai-edit-session';
import { aiEditStateOf } from '../ai-edit-state';
import type { Hunk } from '../line-diff';

/** One request the runner received, with the hands that answer it. */
export interface RunnerCall {
  action: string;
  text: string;
  prompts: string | undefined;
  onStream: AiStreamCallback;
  signal: AbortSignal;
  resolve(answer: string): void;
  reject(error: unknown): void;
}

/** A runner whose requests stay open until the test answers them. */
export function fakeRunner(): { runner: AiRunner; calls: RunnerCall[] } {
  const calls: RunnerCall[] = [];
  const runner: AiRunner = (action, text, prompts, onStream, signal) =>
    new Promise((resolve, reject) =>
      calls.push({ action, text, prompts, onStream, signal, resolve, reject }),
    );
  return { runner, calls };
}

/** A light theme source. */
export const lightTheme = { getTheme: () => ({ isDark: false }) };
/** A logger for the session. */
export const testLogger = new Logger();

/** Lets the promise chain behind a runner's answer run to its end. */
export const settle = (): Promise<unknown> => new Promise((resolve) => setTimeout(resolve, 0));

/** A view of the marked document (see marked-doc) with the session installed. */
export function aiView(marked: string): EditorView & { focusCalls: number } {
  return markedView(marked, [history(), ...aiEditExtensions()]);
}

/** The session's phase. */
export const phaseOf = (view: EditorView): string => aiEditStateOf(view.state).phase;
/** The document text. */
export const textOf = (view: EditorView): string => view.state.doc.toString();
/** The hunks of the diff phase, none in another phase. */
export function hunksOf(view: EditorView): readonly Hunk[] {
  const state = aiEditStateOf(view.state);
  return state.phase === 'diff' ? state.hunks : [];
}

/** Presses Escape in the editor's key maps; whether a binding took it. */
export const pressEscape = (view: EditorView): boolean =>
  runScopeHandlers(view, new KeyboardEvent('keydown', { key: 'Escape' }), 'editor');

/** A view with a "polish" request running on the marked document; the messages it showed. */
export function generating(marked: string) {
  const view = aiView(marked);
  const { runner, calls } = fakeRunner();
  const notices: string[] = [];
  startAiEdit(view, 'polish', runner, lightTheme, testLogger, undefined, async (message) =>
    notices.push(message),
  );
  return { view, runner, calls, notices };
}

/** A view in the diff phase after the answer replaced the marked range. */
export async function diffView(marked: string, answer: string) {
  const session = generating(marked);
  session.calls[0]!.resolve(answer);
  await settle();
  return session;
}
