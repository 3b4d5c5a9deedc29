// Page entry point: this first bundle paints the workbench's frame and puts the native menu up
// (page-start.ts); the application's code (editor, preview, commands) is a chunk loaded once the
// frame is painted. A failed start replaces the page with its message as plain text.
import '../styles/index.css';
import { failureText } from '../core/failure-text';
import { setHostTransport } from '../host/invoke';
import { pageBridge, RealTransport } from '../host/transport';
import { startPage } from './page-start';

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

startPage(document.getElementById('dreva-root'), () => import('./desktop-page')).catch(showStartFailure);
