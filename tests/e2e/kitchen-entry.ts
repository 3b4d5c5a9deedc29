// The kitchen and its computed-style table as one script for the real program's page, which
// already carries the app's stylesheet; the end-to-end run injects it through WebDriver.
import { createKitchen } from '../browser/pages/kitchen/kitchen';
import { runStage, stageList } from '../browser/pages/kitchen/style-table';

// Pictures from nowhere: the table reads sizes the stylesheet gives, not the pictures' own.
const NOWHERE = 'https://pictures.invalid/';

const root = document.getElementById('dreva-root')!;
const kitchen = createKitchen(root, {
  wide: `${NOWHERE}wide.svg`,
  icon: `${NOWHERE}icon.svg`,
  card: `${NOWHERE}card.svg`,
});
Object.assign(window, {
  kitchen,
  kitchenTable: { stageList, runStage: (name: string) => runStage(kitchen, name) },
});
