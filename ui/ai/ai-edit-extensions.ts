import type { Extension } from '@codemirror/state';

/** The signature of the editor's AI request option; the AI assistant gives it its full shape. */
export type AiRunner = (...args: never[]) => unknown;

/** The editor extensions of the AI edit session, in installation order. */
export function aiEditExtensions(): Extension[] {
  // The AI edit session is not built yet; the editor installs whatever this list holds.
  return [];
}
