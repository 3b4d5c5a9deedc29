import { LazyImport } from '../core/lazy-import';

/** The preview renderer's module, with the Markdown engine and the dialect it pulls in. */
export type RendererCode = typeof import('./preview-renderer');

/**
 * The page's preview renderer as its own chunk: the workbench's first frame does not need the
 * engine, the dialect and their tables, so they load after it and the preview waits for them.
 */
export const pageRendererCode = new LazyImport<RendererCode>(() => import('./preview-renderer'));

/** Console text in front of a failed load of the renderer's chunk. */
export const RENDERER_FAILED = 'preview renderer failed to load:';

/** A text this long into an empty mount is rendered in parts (`renderInParts`), in UTF-16 units. */
export const PARTED_RENDER_CHARS = 256 * 1024;
