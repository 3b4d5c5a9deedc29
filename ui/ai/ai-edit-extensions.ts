import type { Extension } from '@codemirror/state';

export type { AiRunner } from './ai-client';

/** The editor extensions of the AI edit session, in installation order. */
export function aiEditExtensions(): Extension[] {
  // The AI edit session is not built yet; the editor installs whatever this list holds.
  return [];
}
