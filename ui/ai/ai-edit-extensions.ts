import type { Extension } from '@codemirror/state';
import type { AiRunner } from './ai-client';
import { aiEscapeKeymap } from './ai-edit-session';
import { aiEditField, aiReadOnly, aiRunner } from './ai-edit-state';
import { aiDiffDecorations } from './ai-diff-decorations';
import { AiMaskPlugin } from './ai-mask-plugin';
import { HunkActionsPlugin } from './hunk-actions-plugin';

/** The editor extensions of the AI edit session, in installation order; the runner answers its commands. */
export function aiEditExtensions(runner?: AiRunner): Extension[] {
  return [
    runner ? aiRunner.of(runner) : [],
    aiEditField,
    aiReadOnly,
    aiEscapeKeymap,
    AiMaskPlugin,
    aiDiffDecorations,
    HunkActionsPlugin,
  ];
}
