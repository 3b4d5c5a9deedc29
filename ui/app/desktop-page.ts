// The application's code that the page's first frame does not need: the first bundle loads it
// once that frame is painted.
import { AiClient } from '../ai/ai-client';
import { acceptHunk, applyAiResult, rejectAllHunks } from '../ai/ai-edit-session';
import { aiEditStateOf, aiRunner } from '../ai/ai-edit-state';
import { EventBus } from '../core/event-bus';
import { exportHtml } from '../export/export-html';
import { exportPdf } from '../export/export-pdf';
import { copyToWechat } from '../export/wechat-copy';
import { Channel } from '../host/channel';
import { invoke } from '../host/invoke';
import { ConfigStore } from '../settings/config-store';
import { UploadService } from '../upload/upload-service';
import { DialogForm } from '../workbench/dialog-form';
import { DialogHost } from '../workbench/dialog-host';
import { requestDialog } from '../workbench/request-dialog';
import { DesktopApp, type EarlyParts } from './desktop-app';
import { StartupFigures } from './startup-figures';
import { exposeToTestPage } from './test-page';

/** The application in ROOT, handed to the end-to-end checks when the test executable asks for them. */
export function createDesktopApp(root: HTMLElement, early: EarlyParts): DesktopApp {
  const app = new DesktopApp(root, early);
  // When the first shell's parts were first painted, as the start-up figures count it.
  const startup = new StartupFigures();
  // The end-to-end checks reach the current shell's parts through getters: a shell is rebuilt.
  const exposed = exposeToTestPage({
    app,
    invoke,
    Channel,
    ConfigStore,
    AiClient,
    aiEdit: { applyAiResult, acceptHunk, rejectAllHunks, aiEditStateOf, aiRunner },
    UploadService,
    exportHtml,
    exportPdf,
    copyToWechat,
    workbench: { DialogForm, DialogHost, requestDialog, EventBus },
    get config() {
      return app.config;
    },
    get bus() {
      return app.editor?.eventBus;
    },
    get editor() {
      return app.editor?.editor;
    },
    startup,
  });
  if (exposed) app.onEditorCreated = (shell) => startup.watch(shell);
  return app;
}
