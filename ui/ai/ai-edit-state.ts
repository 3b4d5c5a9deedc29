// The state of the AI edit session inside the editor: one field, changed by one effect, and the
// read-only rule that holds the document while an edit is running or waiting for decisions.
import {
  EditorState,
  Facet,
  StateEffect,
  StateField,
  type ChangeDesc,
  type Transaction,
} from '@codemirror/state';
import type { AiRunner } from './ai-client';
import { hasPendingHunks, type Hunk } from './line-diff';
import type { AiActionName } from './prompts';

/** No edit is running. */
export interface AiIdleState {
  phase: 'idle';
}

/** A request is running for the range `from`..`to`, which held `original` when it was sent. */
export interface AiGeneratingState {
  phase: 'generating';
  from: number;
  to: number;
  original: string;
  genId: number;
  action: AiActionName;
  prompts: string | undefined;
  abortController: AbortController;
}

/** The answer is written; its hunks wait to be accepted or rejected. */
export interface AiDiffState {
  phase: 'diff';
  hunks: readonly Hunk[];
}

/** The AI edit session's state. */
export type AiEditState = AiIdleState | AiGeneratingState | AiDiffState;

/** The idle state, shared. */
export const AI_IDLE: AiIdleState = { phase: 'idle' };

/** The runner an editor's AI edits send their requests to; null when the editor has none. */
export const aiRunner = Facet.define<AiRunner, AiRunner | null>({ combine: (runners) => runners[0] ?? null });

/** Replaces the session's state. */
export const setAiEditState = StateEffect.define<AiEditState>();

// One counter for the page: a shell rebuilt on the same page must not reuse a number that a late
// answer of the old shell still carries.
let genCounter = 1;

/** The next generation number of the page. */
export function nextGenId(): number {
  return genCounter++;
}

/** Whether the session holds the document: generating, or hunks still pending. */
export function isAiActive(state: AiEditState): boolean {
  return state.phase === 'generating' || (state.phase === 'diff' && hasPendingHunks(state.hunks));
}

// A change that replaced everything (a document opened or created) leaves nothing the session
// could still refer to.
function replacesWholeDocument(tr: Transaction): boolean {
  let whole = false;
  tr.changes.iterChangedRanges((fromA, toA) => {
    if (fromA === 0 && toA === tr.startState.doc.length) whole = true;
  });
  return whole;
}

// Text inserted right at either end of a range stays outside it.
function mapRange(from: number, to: number, changes: ChangeDesc): { from: number; to: number } {
  const start = changes.mapPos(from, 1);
  return { from: start, to: Math.max(start, changes.mapPos(to, -1)) };
}

function mapThrough(value: AiEditState, changes: ChangeDesc): AiEditState {
  if (value.phase === 'generating') return { ...value, ...mapRange(value.from, value.to, changes) };
  if (value.phase === 'diff') {
    return { phase: 'diff', hunks: value.hunks.map((h) => ({ ...h, ...mapRange(h.from, h.to, changes) })) };
  }
  return value;
}

/** The session's state; positions follow every change the program makes while the session runs. */
export const aiEditField = StateField.define<AiEditState>({
  create: () => AI_IDLE,
  update(value, tr) {
    // An effect's state is written in the coordinates after its own transaction's changes.
    const set = tr.effects.findLast((e) => e.is(setAiEditState));
    if (set) return set.value as AiEditState;
    if (!tr.docChanged || value.phase === 'idle') return value;
    if (replacesWholeDocument(tr)) return AI_IDLE;
    return mapThrough(value, tr.changes);
  },
});

/** Makes the editor state read-only exactly while the session is active. */
export const aiReadOnly = EditorState.readOnly.compute([aiEditField], (state) =>
  isAiActive(state.field(aiEditField)),
);

/** The session's state of an editor state; idle when the session is not installed. */
export function aiEditStateOf(state: EditorState): AiEditState {
  return state.field(aiEditField, false) ?? AI_IDLE;
}

/** The document as it is with every pending proposal rejected: what a save may write. */
export function acceptedText(state: EditorState): string {
  const ai = aiEditStateOf(state);
  if (ai.phase !== 'diff') return state.doc.toString();
  const pending = ai.hunks.filter((h) => h.status === 'pending').sort((a, b) => a.from - b.from);
  let text = '';
  let at = 0;
  for (const hunk of pending) {
    text += state.sliceDoc(at, hunk.from) + hunk.original;
    at = hunk.to;
  }
  return text + state.sliceDoc(at);
}
