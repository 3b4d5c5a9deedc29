// The features that plug into the editor shell from outside the editor and the command registry:
// their commands and the editor extensions they add.
import type { Extension } from '@codemirror/state';
import type { AiRunner } from '../ai/ai-client';
import { aiCommands } from '../ai/ai-command';
import { aiEditExtensions } from '../ai/ai-edit-extensions';
import { CommandRegistry } from '../commands/registry';
import { imagePasteAndDrop } from '../upload/paste-and-drop';
import type { FileUploader } from '../upload/upload-result';

/** Every command of the program by id: the editing commands, the AI commands and the themes. */
export const commandTable = new CommandRegistry([aiCommands]);

/** What the features of one editor work with; each may be missing. */
export interface FeatureOptions {
  /** Uploads pasted and dropped images; without it they leave a notice that uploads are off. */
  uploader?: FileUploader;
  /** Answers the AI commands; without it the AI edit session is not installed. */
  aiRunner?: AiRunner;
}

/** The features' editor extensions: image paste and drop always, the AI edit session with a runner. */
export function featureExtensions({ uploader, aiRunner }: FeatureOptions): Extension[] {
  return [imagePasteAndDrop(uploader), aiRunner ? aiEditExtensions(aiRunner) : []];
}
