import { LazyImport } from '../core/lazy-import';
import type { RendererCode } from '../preview/renderer-code';

/** The page's preview renderer with this dialect, as its own chunk loaded after the first frame. */
export const pageRendererCode = new LazyImport<RendererCode>(() => import('./preview-code'));
