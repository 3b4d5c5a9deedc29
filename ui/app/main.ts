// Page entry point. Until the editor shell assembles the workbench, the page holds the source
// editor alone.
import '../styles/index.css';
import { ConfigStore } from '../core/config-store';
import { EventBus } from '../core/event-bus';
import { SourceEditor } from '../editor/source-editor';
import { Channel } from '../host/channel';
import { installExternalLinks } from '../host/external-links';
import { invoke, setHostTransport } from '../host/invoke';
import { pageBridge, RealTransport } from '../host/transport';
import { exposeToTestPage } from './test-page';

const bridge = pageBridge();
if (bridge) setHostTransport(new RealTransport(bridge).transport);
installExternalLinks(document);

const bus = new EventBus();
const root = document.getElementById('dreva-root');
// The palette applies inside an element of class "dreva", as it will inside the editor shell.
const mount = root?.appendChild(Object.assign(document.createElement('div'), { className: 'dreva' }));
const editor = mount ? new SourceEditor(mount, bus) : undefined;
editor?.focus();
exposeToTestPage({ bus, editor, invoke, Channel, ConfigStore });

if (root) root.dataset.state = 'loaded';
console.info('[dreva-desktop] page loaded');
