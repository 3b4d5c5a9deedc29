import { installIdleCallbacks } from '../core/idle-callbacks';
import { invoke } from '../host/invoke';
import { afterPaint } from '../preview/after-paint';
import { ConfigStore } from '../settings/config-store';
import { installMenu, laterMenuHost, type MenuHost } from './app-menu';
import type { createDesktopApp } from './desktop-page';
import { EarlyKeys } from './early-keys';
import { startupReads } from './startup-reads';
import { frameSettings, WorkbenchFrame } from './workbench-frame';

/** The chunk of the application's code, as the first bundle loads it. */
export interface DesktopPage {
  createDesktopApp: typeof createDesktopApp;
}

/**
 * The page's start: asks the host for the settings and the rest of the start's reads at once,
 * paints the workbench's frame from the settings and puts the native menu up, then loads the
 * application's code (LOAD) and starts it in that frame. The start-up file is read meanwhile.
 */
export async function startPage(root: HTMLElement | null, load: () => Promise<DesktopPage>): Promise<void> {
  if (!root) throw new Error('Missing #dreva-root');
  const keys = new EarlyKeys();
  // Keys typed while the page loaded, before any of its scripts ran, waited in the host.
  invoke('window_take_held_keys', {}).catch((error: unknown) =>
    console.warn('[dreva-desktop] the keys typed while the page loaded are lost', error),
  );
  // Before the application's code: the editor's language package looks for them once, as it loads.
  installIdleCallbacks();
  const config = new ConfigStore();
  const reads = startupReads(config);
  await reads.settings;
  const shown = frameSettings((key) => config.getItem(key));
  const frame = new WorkbenchFrame(root, {
    themeId: shown.theme,
    appearance: shown.appearance,
    layout: shown.layout,
    statusbar: shown.statusbar,
    sidebar: shown.sidebar,
  });
  let appReady: (app: MenuHost) => void = () => {};
  const menu = installMenu(laterMenuHost(config, new Promise((ready) => (appReady = ready))));
  // The frame is painted before the code that fills it is parsed.
  await new Promise<void>((painted) => afterPaint(painted));
  const app = (await load()).createDesktopApp(root, { config, frame, keys });
  await app.start(reads, menu);
  // The menu's entries activated meanwhile run now, on the document the start opened.
  appReady(app);
  root.setAttribute('data-state', 'loaded');
  console.info('[dreva-desktop] page loaded');
}
