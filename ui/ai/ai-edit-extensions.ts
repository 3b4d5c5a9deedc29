import type { Extension } from '@codemirror/state';
import { aiEscapeKeymap } from './ai-edit-session';
import { aiEditField, aiReadOnly } from './ai-edit-state';
import { aiDiffDecorations } from './ai-diff-decorations';
import { AiMaskPlugin } from './ai-mask-plugin';
import { HunkActionsPlugin } from './hunk-actions-plugin';

export type { AiRunner } from './ai-client';

/** The editor extensions of the AI edit session, in installation order. */
export function aiEditExtensions(): Extension[] {
  return [aiEditField, aiReadOnly, aiEscapeKeymap, AiMaskPlugin, aiDiffDecorations, HunkActionsPlugin];
}
