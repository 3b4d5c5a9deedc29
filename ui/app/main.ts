// Page entry point. The editor shell is assembled here once its parts exist.
import '../styles/index.css';
import { installExternalLinks } from '../host/external-links';
import { setHostTransport } from '../host/invoke';
import { pageBridge, RealTransport } from '../host/transport';

const bridge = pageBridge();
if (bridge) setHostTransport(new RealTransport(bridge).transport);
installExternalLinks(document);

const root = document.getElementById('dreva-app');
if (root) root.dataset.state = 'loaded';
console.info('[dreva-desktop] page loaded');
