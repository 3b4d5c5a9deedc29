import type { PreviewDialect } from './preview-dialect';
import type { PreviewRenderer } from './preview-renderer';

/**
 * The preview renderer's chunk: the renderer, with the Markdown engine it pulls in, and the
 * dialect it shows. The workbench's first frame needs neither, so they load after it.
 */
export interface RendererCode {
  PreviewRenderer: typeof PreviewRenderer;
  dialect: PreviewDialect;
}

/** Console text in front of a failed load of the renderer's chunk. */
export const RENDERER_FAILED = 'preview renderer failed to load:';

/** A text this long into an empty mount is rendered in parts (`renderInParts`), in UTF-16 units. */
export const PARTED_RENDER_CHARS = 256 * 1024;
