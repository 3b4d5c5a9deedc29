// Loads the preview renderer's chunk before a suite runs, as the page has it after its first frame.
import { pageRendererCode } from '../renderer-code';

await pageRendererCode.load();
