// Page entry point. Until the editor shell assembles the workbench, the page holds the source
// editor alone.
import '../styles/index.css';
import { AiClient } from '../ai/ai-client';
import { ConfigStore } from '../core/config-store';
import { EventBus } from '../core/event-bus';
import { SourceEditor } from '../editor/source-editor';
import { Channel } from '../host/channel';
import { installExternalLinks } from '../host/external-links';
import { listen } from '../host/events';
import { invoke, setHostTransport } from '../host/invoke';
import { pageBridge, RealTransport } from '../host/transport';
import { desktopUploader } from '../upload/desktop-uploader';
import { dropImagePaths } from '../upload/dropped-paths';
import { UploadService } from '../upload/upload-service';
import { DialogForm } from '../workbench/dialog-form';
import { DialogHost } from '../workbench/dialog-host';
import { Divider } from '../workbench/divider';
import { requestDialog } from '../workbench/request-dialog';
import { SidebarResizer } from '../workbench/sidebar-resizer';
import { exposeToTestPage } from './test-page';

const bridge = pageBridge();
if (bridge) setHostTransport(new RealTransport(bridge).transport);
installExternalLinks(document);

const bus = new EventBus();
// Not loaded here yet: until the workbench reads the settings, every key has its default and
// uploads are off.
const config = new ConfigStore();
// The document whose folder uploads go beside; its path comes with the document session.
const documentFile: { path: string | null } = { path: null };
const onParseFile = desktopUploader(config, () => documentFile.path);
const root = document.getElementById('dreva-root');
// The palette applies inside an element of class "dreva", as it will inside the editor shell.
const mount = root?.appendChild(Object.assign(document.createElement('div'), { className: 'dreva' }));
const editor = mount ? new SourceEditor(mount, bus, { onParseFile }) : undefined;
editor?.focus();
// The workbench parts go to the checks until the editor shell mounts them itself.
const workbench = { DialogForm, DialogHost, Divider, requestDialog, SidebarResizer };
exposeToTestPage({
  bus,
  editor,
  invoke,
  Channel,
  ConfigStore,
  AiClient,
  config,
  documentFile,
  UploadService,
  workbench,
});

if (bridge) {
  listen('window-drag-drop', ({ payload }) => {
    if (!editor) return;
    dropImagePaths(editor.getView(), payload.paths, payload.position, onParseFile).catch((error) =>
      console.error('[dreva-desktop] drag drop handle failed', error),
    );
  }).catch((error) => console.error('[dreva-desktop] drag drop handle failed', error));
}

if (root) root.dataset.state = 'loaded';
console.info('[dreva-desktop] page loaded');
