// Test page of the stylesheet: the kitchen under the app's stylesheet, with its pictures served
// from the page's origin.
import '../../../ui/styles/index.css';
import card from './kitchen/card.svg?no-inline';
import icon from './kitchen/icon.svg?no-inline';
import { createKitchen, type Kitchen } from './kitchen/kitchen';
import { runStage, stageList } from './kitchen/style-table';
import wide from './kitchen/wide.svg?no-inline';

const page = window as unknown as {
  kitchen: Kitchen;
  kitchenTable: { stageList: typeof stageList; runStage: (name: string) => Promise<string[]> };
  __testReady: boolean;
};
const absolute = (url: string) => new URL(url, document.baseURI).href;

page.kitchen = createKitchen(document.getElementById('dreva-root')!, {
  wide: absolute(wide),
  icon: absolute(icon),
  card: absolute(card),
});
page.kitchenTable = { stageList, runStage: (name) => runStage(page.kitchen, name) };
void page.kitchen.ready.then(() => (page.__testReady = true));
