// Page entry point: the desktop application starts here; a failed start replaces the page with its
// message as plain text.
import '../styles/index.css';
import { AiClient } from '../ai/ai-client';
import { acceptHunk, applyAiResult, rejectAllHunks } from '../ai/ai-edit-session';
import { aiEditStateOf, aiRunner } from '../ai/ai-edit-state';
import { failureText } from '../core/failure-text';
import { exportHtml } from '../export/export-html';
import { exportPdf } from '../export/export-pdf';
import { copyToWechat } from '../export/wechat-copy';
import { EventBus } from '../core/event-bus';
import { Channel } from '../host/channel';
import { invoke, setHostTransport } from '../host/invoke';
import { pageBridge, RealTransport } from '../host/transport';
import { ConfigStore } from '../settings/config-store';
import { DesktopApp } from './desktop-app';
import { UploadService } from '../upload/upload-service';
import { DialogForm } from '../workbench/dialog-form';
import { DialogHost } from '../workbench/dialog-host';
import { requestDialog } from '../workbench/request-dialog';
import { StartupFigures } from './startup-figures';
import { exposeToTestPage } from './test-page';

const bridge = pageBridge();
if (bridge) setHostTransport(new RealTransport(bridge).transport);

/** Replaces the whole page with the start failure, set as text. */
function showStartFailure(error: unknown): void {
  console.error('[dreva-desktop] failed to start', error);
  const pre = document.createElement('pre');
  pre.setAttribute('style', 'padding:24px;white-space:pre-wrap;color:#b91c1c');
  pre.textContent = `启动失败: ${failureText(error)}`;
  document.body.replaceChildren(pre);
}

async function main(): Promise<void> {
  const app = new DesktopApp();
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
  await app.start();
  document.getElementById('dreva-root')?.setAttribute('data-state', 'loaded');
  console.info('[dreva-desktop] page loaded');
}

main().catch(showStartFailure);
