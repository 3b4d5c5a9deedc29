// Page entry point. The editor shell is assembled here once its parts exist.
import '../styles/index.css';

const root = document.getElementById('dreva-app');
if (root) root.dataset.state = 'loaded';
console.info('[dreva-desktop] page loaded');
