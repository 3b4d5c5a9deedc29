// Bench page of typing into the whole application: the page's start (frame, menu, application's
// chunk) on a fake host whose disk holds the document given on the command line, as the window
// opens it; the driver then types through Chromium's input and reads the page's parts.
import '../../ui/styles/index.css';
import { FakeHost } from '../../ui/host/fake-host';
import { setHostTransport } from '../../ui/host/invoke';
import { startPage } from '../../ui/app/page-start';
import { TEST_PAGE_SLOT } from '../../ui/app/test-page';

const PATH = '/bench/typing-document.md';

/** Starts the application on TEXT as the file of the command line; settles once the page has loaded. */
async function start(text: string): Promise<void> {
  const host = new FakeHost();
  host.seedFile(PATH, text);
  host.startupFiles = [PATH];
  setHostTransport(host.transport);
  // The parts the test executable's bootstrap would hand out, read by the driver.
  (window as unknown as Record<string, unknown>)[TEST_PAGE_SLOT] = {};
  await startPage(document.getElementById('dreva-root'), () => import('../../ui/app/desktop-page'));
}

Object.assign(window, { start, __ready: true });
