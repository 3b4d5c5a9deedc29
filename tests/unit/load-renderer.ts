// Loads the preview renderer's chunk before a suite runs, as the page has it after its first frame.
import { pageRendererCode } from '../../ui/dialect/preview-chunk';

await pageRendererCode.load();
