// The page of the application's tests: a fake host, an empty root, and the window listeners the
// application adds taken away again after each test (the page has one application for its life,
// so nothing of its own removes them).
import { afterEach, beforeEach, vi } from 'vitest';
import { FakeHost } from '../../host/fake-host';
import { setHostTransport } from '../../host/invoke';
import type { DesktopApp } from '../desktop-app';

/** What a test reaches: the host of the current test, and the application it started (if any). */
export interface AppPage {
  host: FakeHost;
  app: DesktopApp | null;
}

/** Sets up and tears down the page around each test of the calling file. */
export function useAppPage(): AppPage {
  const page: AppPage = { host: new FakeHost(), app: null };
  const windowListeners: [string, EventListenerOrEventListenerObject][] = [];
  const addListener = window.addEventListener.bind(window);
  beforeEach(() => {
    window.addEventListener = ((
      type: string,
      listener: EventListenerOrEventListenerObject,
      options?: unknown,
    ) => {
      windowListeners.push([type, listener]);
      addListener(type, listener, options as AddEventListenerOptions);
    }) as typeof window.addEventListener;
    page.host = new FakeHost();
    setHostTransport(page.host.transport);
    document.body.innerHTML = '<div id="dreva-root"></div>';
    vi.spyOn(console, 'log').mockImplementation(() => {});
  });
  afterEach(() => {
    for (const [type, listener] of windowListeners.splice(0)) window.removeEventListener(type, listener);
    window.addEventListener = addListener;
    page.app?.editor?.destroy();
    page.app = null;
    setHostTransport(null);
    vi.restoreAllMocks();
  });
  return page;
}
